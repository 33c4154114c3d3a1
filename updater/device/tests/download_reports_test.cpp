// The boot ROM download as bytes: recovery packets, HID command and data
// reports, the image entry of the drive table, the HID interface names the
// player's ROM is known by, and output report lengths read from fixture
// report descriptors.

#include "updater/device/kv_download_reports.h"
#include "updater/device/kv_hid_descriptor.h"
#include "updater/device/tests/updater_rig.h"
#include "test_support/source_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace hvx::updater {
namespace {

TEST(RecoveryPackets, WholePacketsThenTheRest) {
    struct Case {
        std::size_t image;
        std::vector<std::size_t> lengths;
    };
    const Case cases[] = {
        {8192, {4096, 4096}},
        {8193, {4096, 4096, 1}},
        {4095, {4095}},
        {4096, {4096}},
        {1, {1}},
        {0, {}},
    };
    for (const Case& c : cases) {
        std::vector<KvPacket> packets = RecoveryPackets(c.image);
        ASSERT_EQ(packets.size(), c.lengths.size()) << c.image;
        for (std::size_t k = 0; k < packets.size(); ++k) {
            EXPECT_EQ(packets[k].offset, 4096 * k) << c.image;
            EXPECT_EQ(packets[k].length, c.lengths[k]) << c.image;
        }
    }
}

TEST(HidCommandReport, CarriesTheLengthBothWaysAndFillsTheRest) {
    for (std::size_t L : {32u, 65u, 1025u}) {
        std::vector<std::uint8_t> report(L, 0x55);
        BuildHidCommandReport(report, 0x12345);
        const std::vector<std::uint8_t> head = {
            0x01, 'B', 'L', 'T', 'C', 0x01, 0x00, 0x00, 0x00, 0x45, 0x23, 0x01, 0x00, 0x00, 0x00, 0x00,
            0x02, 0x00, 0x01, 0x23, 0x45, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(std::vector<std::uint8_t>(report.begin(), report.begin() + 32), head) << L;
        for (std::size_t i = 32; i < L; ++i)
            ASSERT_EQ(report[i], 0xDB) << L << " at " << i;
    }
}

TEST(HidDataReports, CountAndLayout) {
    EXPECT_EQ(HidDataReportCount(128, 65), 2u);
    EXPECT_EQ(HidDataReportCount(129, 65), 3u);
    EXPECT_EQ(HidDataReportCount(1, 1025), 1u);
    EXPECT_EQ(HidDataReportCount(1024, 1025), 1u);
    EXPECT_EQ(HidDataReportCount(1025, 1025), 2u);

    std::vector<std::uint8_t> payload(64, 0xFF);
    payload[0] = 0x7E;
    std::vector<std::uint8_t> report(65, 0);
    BuildHidDataReport(report, payload);
    EXPECT_EQ(report[0], 2);
    EXPECT_EQ(report[1], 0x7E);
    for (std::size_t i = 2; i < 65; ++i)
        ASSERT_EQ(report[i], 0xFF) << i;
}

TEST(HidInterfaceNames, EachPartInOneCase) {
    struct Case {
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"\\\\?\\hid#vid_2a7b&pid_6400#7&1a2b&0&0000#{4d1e55b2}", true},
        {"\\\\?\\HID#VID_2A7B&PID_6470#7&1a2b", true},
        {"HID#VID_2A7B&pid_6400", true},  // upper case vendor, lower case product
        {"hid#vid_2a7b&PID_6480", true},
        {"hid#vid_2a7b&Pid_6400", false},  // only the first letter in capitals
        {"Hid#Vid_2A7B&pid_6400", false},
        {"hid#vid_2a7b&pid_6120", false},  // a recovery-class product
        {"hid#vid_1234&pid_6400", false},
        {"hid#vid_2a7b", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPlayerHidInterface(c.name), c.matches) << c.name;
}

std::filesystem::path FixtureFolder() { return hvx::testing::source_path("updater/device/tests/fixtures"); }

std::vector<std::uint8_t> Fixture(const char* name) {
    std::ifstream file(FixtureFolder() / "hid" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(HidDescriptor, OutputReportLengthOfFixtures) {
    struct Case {
        const char* file;
        std::size_t length;
    };
    const Case cases[] = {
        {"rom_65.bin", 65},         // ids 1 and 2, 64 bytes each
        {"rom_1025.bin", 1025},     // two-byte report count
        {"keyboard.bin", 2},        // no ids: LED bits padded to a byte, plus the id byte
        {"mouse.bin", 0},           // no output report at all
        {"push_pop_long_item.bin", 17},  // pushed globals, a long item skipped
    };
    for (const Case& c : cases) {
        auto bytes = Fixture(c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        std::string error;
        auto length = HidOutputReportLength(bytes, &error);
        ASSERT_TRUE(length) << c.file << ": " << error;
        EXPECT_EQ(*length, c.length) << c.file;
    }
}

TEST(HidDescriptor, MalformedDescriptorsAreRefused) {
    std::string error;
    EXPECT_FALSE(HidOutputReportLength(Fixture("truncated.bin"), &error));
    EXPECT_NE(error.find("cut short"), std::string::npos) << error;
    const std::vector<std::uint8_t> pop_first = {0xB4, 0x75, 0x08};
    EXPECT_FALSE(HidOutputReportLength(pop_first, &error));
    const std::vector<std::uint8_t> id_zero = {0x85, 0x00, 0x75, 0x08, 0x95, 0x01, 0x91, 0x02};
    EXPECT_FALSE(HidOutputReportLength(id_zero, &error));
    const std::vector<std::uint8_t> long_cut = {0xFE, 0x05, 0x10, 0x01};
    EXPECT_FALSE(HidOutputReportLength(long_cut, &error));
    EXPECT_EQ(HidOutputReportLength({}), std::optional<std::size_t>(0));
}

TEST(ImageEntry, RecoveryAndHidPickTheirTags) {
    struct Case {
        std::vector<std::string> table;
        std::uint8_t recovery;
        std::uint8_t hid;
    };
    // Every table also ends with the implicit updater entry (tag 0xFF) at
    // index EntryCount(), so the cases that show the fall-back to 0x01 use a
    // table whose implicit entry is the last one searched.
    const Case cases[] = {
        {{",Data,0,0x0A,0", "rec.sb,Updater,1,0xFE,0", "boot.sb,Boot,1,0x01,0"}, 1, 3},
        {{",Data,0,0x0A,0", "boot.sb,Boot,1,0x01,0", "hid.sb,Updater,1,0xFF,0"}, 2, 2},
        {{",Data,0,0x0A,0", "boot.sb,Boot,1,0x01,0"}, 2, 2},
    };
    for (const Case& c : cases) {
        testing::UpdaterRig rig;
        testing::LogLines log;
        testing::ProgressCalls progress;
        rig.MakeUpdater(c.table, log, progress);
        EXPECT_EQ(RecoveryImageEntry(rig.config), c.recovery) << c.table[1];
        EXPECT_EQ(HidImageEntry(rig.config), c.hid) << c.table[1];
    }
}

}  // namespace
}  // namespace hvx::updater
