// The Windows platform's pure parts: the standard time-zone bias from the
// system's zone information, and a recorder's names from its storage
// descriptor (how a recorder this user may not open is recognised).

#include "platform/windows/windows_access_problems.h"
#include "platform/windows/windows_backend.h"
#include "platform/windows/windows_time_zone.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <winioctl.h>

using namespace hvx::platform;

namespace {

// Feeds hand-made zone records and storage descriptors to functions that only compute, then asks
// the real platform object about the drives of the running system. The drive test therefore
// depends on the machine: it needs at least one drive and a free letter between D and Z. It takes
// the list of letters first and holds the other drive calls against it.
TEST(WindowsTimeZone, StandardBiasNeverAddsDaylightSaving) {
    auto zone = [](LONG bias, LONG standard, LONG daylight) {
        TIME_ZONE_INFORMATION z{};
        z.Bias = bias;
        z.StandardBias = standard;
        z.DaylightBias = daylight;
        return z;
    };
    // The standard bias is Bias plus StandardBias, as in -330 + -15 = -345, and the daylight value
    // never counts, even in summer. Without daylight saving StandardBias is ignored, so the 99
    // leaves -480. An invalid result gives no value, which differs from a bias of 0.
    struct Case {
        const char* what;
        TIME_ZONE_INFORMATION zone;
        DWORD result;
        std::optional<std::int32_t> bias;
    } cases[] = {
        {"Berlin in summer", zone(-60, 0, -60), TIME_ZONE_ID_DAYLIGHT, -60},
        {"Berlin in winter", zone(-60, 0, -60), TIME_ZONE_ID_STANDARD, -60},
        {"New York in summer", zone(300, 0, -60), TIME_ZONE_ID_DAYLIGHT, 300},
        {"a standard bias of its own", zone(-330, -15, -60), TIME_ZONE_ID_STANDARD, -345},
        {"no daylight saving at all", zone(-480, 99, 0), TIME_ZONE_ID_UNKNOWN, -480},
        {"no zone", zone(0, 0, 0), TIME_ZONE_ID_INVALID, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windows::standard_bias_minutes(c.zone, c.result), c.bias) << c.what;
}

// Builds a descriptor as the system returns it: a fixed head, then zero-terminated strings that
// the head finds by byte offset. An offset of 0 means the string is absent.
std::vector<std::uint8_t> descriptor(const char* vendor, const char* product) {
    std::vector<std::uint8_t> bytes(sizeof(STORAGE_DEVICE_DESCRIPTOR), 0);
    auto put = [&](const char* text) -> DWORD {
        if (!text)
            return 0;
        // The offset is the size before the insert, because the string starts where the bytes
        // ended.
        DWORD at = DWORD(bytes.size());
        bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
        return at;
    };
    STORAGE_DEVICE_DESCRIPTOR top{};
    top.Version = sizeof top;
    top.VendorIdOffset = put(vendor);
    top.ProductIdOffset = put(product);
    top.Size = DWORD(bytes.size());
    // The head is copied in last, since its offsets and Size are known only after both strings are
    // appended.
    std::memcpy(bytes.data(), &top, sizeof top);
    return bytes;
}

TEST(WindowsAccessProblems, RecorderNamesFromTheStorageDescriptor) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* vendor;
        const char* product;
    } cases[] = {
        {descriptor("HVX", "DVR             "), "HVX", "DVR"},
        {descriptor("HVX     ", nullptr), "HVX", ""},
        {descriptor(nullptr, "Card Reader"), "", "Card Reader"},
        {std::vector<std::uint8_t>(8, 0), "", ""},
        {{}, "", ""},
    };
    for (const auto& c : cases) {
        // Padding spaces at the end are dropped. Input shorter than the head, here 8 bytes or
        // none, gives two empty names.
        windows::StorageNames names = windows::storage_names(c.bytes);
        EXPECT_EQ(names.vendor, c.vendor);
        EXPECT_EQ(names.product, c.product);
    }
    // An offset past the returned bytes reads as nothing, not as memory after them.
    std::vector<std::uint8_t> cut = descriptor("HVX", "DVR");
    // The product string starts 4 bytes after the head, behind "HVX" and its terminator. Keeping 2
    // bytes leaves its offset outside the data.
    cut.resize(sizeof(STORAGE_DEVICE_DESCRIPTOR) + 2);
    EXPECT_EQ(windows::storage_names(cut).product, "");
}

TEST(WindowsDriveView, LettersTypesAndWhatIsNotADrive) {
    auto platform = windows::make_windows_platform();
    EXPECT_EQ(platform->name(), "windows");
    DriveView& drives = platform->drives();
    std::vector<char> letters = drives.letters();
    ASSERT_FALSE(letters.empty());  // the system drive at least
    for (std::size_t i = 0; i < letters.size(); ++i) {
        EXPECT_TRUE(letters[i] >= 'A' && letters[i] <= 'Z') << letters[i];
        if (i > 0) {
            // Strictly rising order also rules out duplicates.
            EXPECT_LT(letters[i - 1], letters[i]);
        }
        EXPECT_NE(drives.drive_type(letters[i]), DriveType::NoRootDir) << letters[i];
    }
    // A letter without a drive, and characters that are no letter at all.
    char free_letter = 0;
    // The search runs down from Z and stops at D, so A to C are never taken as the free letter.
    for (char l = 'Z'; l >= 'D' && !free_letter; --l)
        if (std::find(letters.begin(), letters.end(), l) == letters.end())
            free_letter = l;
    ASSERT_NE(free_letter, 0);
    EXPECT_EQ(drives.drive_type(free_letter), DriveType::NoRootDir);
    EXPECT_EQ(drives.open_volume(free_letter), nullptr);
    EXPECT_FALSE(drives.root_folder(free_letter).has_value());
    // A backslash, colon or zero character would change the meaning of a path built from it, so
    // these must be turned down just like a free letter.
    for (char bad : {'1', '\\', ':', '\0'}) {
        EXPECT_EQ(drives.drive_type(bad), DriveType::NoRootDir) << int(bad);
        EXPECT_EQ(drives.open_volume(bad), nullptr) << int(bad);
        EXPECT_FALSE(drives.root_folder(bad).has_value()) << int(bad);
    }
}

}  // namespace
