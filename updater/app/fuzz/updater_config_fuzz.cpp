// The updater's configuration values as bound into the program (customers
// replace them): the input is a list of values, each a byte choosing the
// value, a length byte and the value's bytes, put over the product's
// values. Loading and every accessor copes with any of them; the drive
// table entries are also read as text.

#include "updater/app/kv_config_info.h"
#include "updater/app/kv_drive_table.h"
#include "updater/app/kv_resource.h"
#include "updater/app/tests/updater_test_support.h"
#include "test_support/fuzz_check.h"

using namespace hvx::updater;
using namespace hvx::updater::testing;

namespace {

// The values of the product's configuration script, and room for more
// drive table entries.
constexpr std::uint32_t kIds[] = {150, 151, 152, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181,
                                  182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196,
                                  197, 198, 199, 201, 202, 203, 250, 251, 252, 253, 300, 301, 302, 303, 304,
                                  305, 306, 307, 308, 309, 310, 311, 312, 313, 314, 315, 316, 317, 318, 319};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hvx::fuzz::input_reader in(data, size);
    ResourceModule module = TestModule();
    while (!in.empty()) {
        const std::uint32_t id = kIds[in.byte() % std::size(kIds)];
        auto bytes = in.sized_bytes();
        SetInfo(module, id, {bytes.begin(), bytes.end()});
    }
    CKvConfigInfo config;
    CKvResource resource(&config, 0x0409, module);
    config.Load(&resource);

    std::string text;
    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0;
    int number = 0;
    config.BaseSdk(text);
    // A text over its limit (bytes of UTF-16) is not read; one within it
    // gives at most three UTF-8 bytes per UTF-16 unit.
    for (std::size_t limit : {2, 130}) {
        text.clear();
        if (config.Title(text, limit) == 0)
            HVX_FUZZ_CHECK(text.size() <= limit / 2 * 3);
    }
    config.ProductText(text);
    config.LegalNoticeText(text);
    config.DeviceVendorText(text);
    config.DeviceProductText(text);
    config.MtpManufacturer(text);
    config.MtpVendorId(u16);
    config.MtpProductId(u16);
    config.MtpAltProductId(u16);
    config.VolumeLabel(text);
    config.AutostartDefault(number);
    config.AutoquitDefault(number);
    config.BoundResourceCount(u32);
    std::vector<std::uint16_t> languages;
    config.LanguageList(languages);
    int parts[4] = {};
    config.VersionParts(parts);

    int systems = 0, datas = 0, hiddens = 0;
    config.CountSystemDrives(systems);
    config.CountDataDrives(datas);
    config.CountHiddenDrives(hiddens);
    HVX_FUZZ_CHECK(systems >= 0 && datas >= 0 && hiddens >= 0);
    for (int i = -1; i < 24; ++i) {
        std::int8_t type = 0;
        std::uint8_t tag = 0;
        std::uint64_t bytes = 0;
        config.TypeOf(i, type);
        config.TagOf(i, tag);
        config.FileNameOf(i, text);
        config.DescriptionOf(i, text);
        config.SizeOf(i, bytes);
    }
    std::uint8_t index = 0;
    config.FindUpdaterEntry(index);
    config.FindEmptyTag(index);
    config.FindFirstImage(index);

    // The same bytes as one drive table entry text.
    std::vector<std::string> problems;
    const std::string entryText(hvx::fuzz::as_text(data, size));
    const DriveEntry entry = ParseDriveEntry(entryText, &problems);
    HVX_FUZZ_CHECK(entry.file.size() <= 259 && entry.description.size() <= 259);
    DumpDriveEntries({entry}, 1);
    return 0;
}
