// The main dialog's decisions without a window, as tables: drive-operation
// codes, the data area's file-system offer, the media panel's texts, the
// language chosen, the post-update notice, the state table, and the exact
// lines of the details dump.

#include "updater/app/ui/kv_device_details.h"
#include "updater/app/ui/kv_dialog_rules.h"
#include "updater/app/ui/tests/ui_test_support.h"
#include "updater/device/kv_usb_msc_dev_steps.h"

#include <gtest/gtest.h>

using namespace hvx::updater;
using namespace hvx::updater::testing;

namespace {

TEST(DialogRules, DriveOperationCodes) {
    struct Case {
        int base, index, firstImage, code;
    } cases[] = {
        {7, 1, 3, 8},    {7, 10, 3, 17},  {18, 1, 3, 19},  {18, 10, 3, 28}, {29, 3, 3, 30}, {29, 12, 3, 39},
        {40, 3, 3, 41},  {40, 5, 3, 43},  {56, 1, 3, 57},  {56, 10, 3, 66}, {52, 4, 3, 52}, {3, 9, 3, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DriveOperationCode(c.base, c.index, c.firstImage), c.code)
            << "base " << c.base << " index " << c.index;
}

// Free above 2 GiB: Default and FAT32, configured FAT32; otherwise FAT, and
// FAT32 only from 256 MB (or 0x10000000 bytes of sectors) on; a configured
// FAT32 that is not offered becomes FAT.
TEST(DialogRules, FileSystemOffer) {
    struct Case {
        std::uint64_t freeBytes, totalMb;
        std::uint32_t sectorSize;
        std::uint64_t sectorCount;
        std::uint8_t configured;
        bool fat, fat32;
        std::uint8_t after;
    } cases[] = {
        {0x80000001ull, 4000, 512, 8000000, 0, false, true, 2},
        {0x80000001ull, 4000, 512, 8000000, 1, false, true, 2},
        {0x80000000ull, 4000, 512, 8000000, 1, true, true, 1},   // exactly 2 GiB is not above
        {100ull << 20, 255, 512, 100, 2, true, false, 1},        // small: FAT32 turns into FAT
        {100ull << 20, 255, 512, 100, 0, true, false, 0},
        {100ull << 20, 256, 512, 100, 2, true, true, 2},         // 256 MB offers FAT32
        {100ull << 20, 100, 512, 0x80000, 2, true, true, 2},     // 0x10000000 bytes of sectors
        {100ull << 20, 100, 512, 0x7FFFF, 2, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("free " + std::to_string(c.freeBytes) + " total " + std::to_string(c.totalMb) + " MB");
        const FileSystemOffer offer = OfferFileSystems(c.freeBytes, c.totalMb, c.sectorSize, c.sectorCount, c.configured);
        EXPECT_EQ(offer.fat, c.fat);
        EXPECT_EQ(offer.fat32, c.fat32);
        EXPECT_EQ(offer.configured, c.after);
    }
}

TEST(DialogRules, MediaTexts) {
    EXPECT_STREQ(MediaTypeText(0), "NAND");
    EXPECT_STREQ(MediaTypeText(4), "iNAND");
    EXPECT_STREQ(MediaTypeText(5), "Unknown");
    const std::pair<std::uint8_t, const char*> makers[] = {
        {0x07, "Renesas"}, {0x20, "ST Micro"}, {0x2C, "Micron"}, {0x45, "Sandisk"}, {0x89, "Intel"},
        {0x98, "Toshiba"}, {0xAD, "Hynix"},    {0xEC, "Samsung"}, {0x00, "Unknown"}, {0xFF, "Unknown"}};
    for (auto [maker, name] : makers)
        EXPECT_STREQ(NandMakerText(maker), name) << int(maker);
    EXPECT_EQ(NandIdText(0xECD35195, 0x58AB0000), "ec.d3.519558ab");
    EXPECT_EQ(NandIdText(0x01020304, 0x05060708), "1.2.3456");
    EXPECT_EQ(CellTypeText(0x00000000), "SLC");
    EXPECT_EQ(CellTypeText(0x00000400), "MLC<2>");
    EXPECT_EQ(CellTypeText(0x00000800), "MLC<4>");
    EXPECT_EQ(CellTypeText(0xFFFFFFFF), "MLC<6>");
}

TEST(DialogRules, FileSystemNameOfTheFirstSector) {
    std::vector<std::uint8_t> sector(512, 0);
    EXPECT_EQ(FileSystemNameOf(sector.data(), sector.size()), "");  // no signature
    sector[510] = 0x55;
    sector[511] = 0xAA;
    std::copy_n("FAT32   ", 8, sector.begin() + 0x52);
    EXPECT_EQ(FileSystemNameOf(sector.data(), sector.size()), "FAT32");
    std::fill(sector.begin() + 0x52, sector.begin() + 0x5A, 0);
    std::copy_n("FAT16   ", 8, sector.begin() + 0x36);
    EXPECT_EQ(FileSystemNameOf(sector.data(), sector.size()), "FAT");
    std::fill(sector.begin() + 0x36, sector.begin() + 0x3E, 0);
    sector[0x1C2] = 0x0C;  // a partition table
    EXPECT_EQ(FileSystemNameOf(sector.data(), sector.size()), "FAT32");
    sector[0x1C2] = 0x06;
    EXPECT_EQ(FileSystemNameOf(sector.data(), sector.size()), "FAT");
    EXPECT_EQ(FileSystemNameOf(sector.data(), 100), "");
}

// The last entry equal to the forced language, else the last of the user's
// primary language, else the first.
TEST(DialogRules, LanguageChosenFromTheList) {
    const std::vector<std::uint16_t> list = {0x0409, 0x0407, 0x0809, 0x040C};
    struct Case {
        std::uint16_t forced, user;
        int index;
    } cases[] = {
        {0, 0x0409, 2},       // two English entries: the last one
        {0, 0x0C07, 1},       // Austrian German: the German entry
        {0, 0x0411, 0},       // Japanese, not in the list: the first
        {0x0409, 0x0407, 0},  // forced: exact id only
        {0x0C09, 0x0407, 0},  // forced id not in the list: the first
        {0x040C, 0x0409, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseLanguageIndex(list, c.forced, c.user), c.index) << std::hex << c.forced << " " << c.user;
    EXPECT_EQ(ChooseLanguageIndex({}, 0, 0x0409), 0);
}

TEST(DialogRules, DatabaseNoticeAfterTheUpdate) {
    struct Case {
        std::uint16_t chip;
        bool autoquit, configured;
        std::uint16_t flags;
        bool shown;
    } cases[] = {
        {0x3700, false, true, OP_DOWNLOAD | OP_FORMAT_DATA, true},
        {0x3700, false, true, OP_ERASE_MEDIA, true},
        {0x3700, false, true, OP_INIT_MEDIA, true},
        {0x3700, false, true, OP_DOWNLOAD, false},
        {0x62FF, false, true, OP_FORMAT_DATA, true},
        {0x6300, false, true, OP_FORMAT_DATA, false},
        {0xFFFF, false, true, OP_FORMAT_DATA, false},  // chip id query failed
        {0x3700, true, true, OP_FORMAT_DATA, false},
        {0x3700, false, false, OP_FORMAT_DATA, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NeedsDatabaseNotice(c.chip, c.autoquit, c.configured, c.flags), c.shown)
            << std::hex << c.chip << " " << c.flags;
}

TEST(DialogRules, StateTable) {
    struct Row {
        DialogState state;
        bool start, options, close;
        int operation;
    } rows[] = {
        {DialogState::Searching, false, false, true, 80},  {DialogState::WaitingForDevice, false, false, true, 79},
        {DialogState::Ready, true, true, true, 78},         {DialogState::Updating, false, false, false, 0},
        {DialogState::Complete, false, false, true, 72},    {DialogState::Error, false, false, true, 71},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(StateName(r.state));
        const StateControls c = ControlsOf(r.state);
        EXPECT_EQ(c.start, r.start);
        EXPECT_EQ(c.options, r.options);
        EXPECT_EQ(c.close, r.close);
        EXPECT_EQ(c.operation, r.operation);
    }
}

// The dump's lines: labels followed directly by their values up to Virtual
// RAM, Base SDK and the USB line with their own spacing, two blanks from
// Serial# on, the option lines, and the data area (also without `all`).
TEST(DetailsDump, ExactLines) {
    ProductResources r;
    KvDeviceDetails d;
    d.chipId = "3780";
    d.romRevision = "0x4";
    d.externalRam = "32(MB)";
    d.virtualRam = "0(MB)";
    d.serial = "0102A0FF";
    d.mode = "MSC";
    d.mediaType = "NAND";
    d.chipSelects = "1";
    d.manufacturer = "Samsung";
    d.cellType = "MLC<2>";
    d.nandId = "ec.d3.519558ab";
    d.capacity = "1024(MB)";
    d.pageSize = "2048";
    d.dataArea.drive = "E:";
    d.dataArea.total = "1010(MB)";
    d.dataArea.free = "1009.5(MB)";
    d.dataArea.fileSystem = "FAT32";
    d.dataArea.sectorSize = "512";
    d.dataArea.sectorCount = "0x1F8000";
    KvDumpSettings s;
    s.advanced = true;
    s.version = "1.824.0.000";
    s.baseSdk = "SDK5.00";
    s.vidPid = "2A7B_A010\\8000";
    s.boundResources = "6";
    s.formatCaption = "&Format Data Area";
    s.formatChecked = true;
    s.fullEraseCaption = "Full Media &Erase";
    s.languageEnabled = true;
    s.languageName = "Deutsch";
    const std::vector<std::string> expected = {
        "Dumping Updater/Device details.",
        " Version:1.824.0.000",
        " Base SDK: SDK5.00",
        " USB VID_PID:  2A7B_A010\\8000",
        " Bound Resources:6",
        " Chip ID:3780",
        " ROM Revision:0x4",
        " External RAM:32(MB)",
        " Virtual RAM:0(MB)",
        " Serial#:  0102A0FF",
        " Mode:  MSC",
        " Type:  NAND",
        " Chip Selects Enabled:  1",
        " Manufacturer:  Samsung",
        " Cell Type:  MLC<2>",
        " NAND ID:  ec.d3.519558ab",
        " Capacity:  1024(MB)",
        " Page Size:  2048",
        "&Format Data Area: Yes",
        "Full Media &Erase: No",
        "Language: Deutsch",
        " E:  1010(MB)",
        " Free Space:  1009.5(MB)",
        " File System:  FAT32",
        " Sector Size:  512",
        " Sector Count:  0x1F8000",
    };
    EXPECT_EQ(DetailsDumpLines(r.resource, d, s), expected);

    s.all = false;
    const std::vector<std::string> dataOnly = {expected[0], expected[21], expected[22], expected[23], expected[24],
                                               expected[25]};
    EXPECT_EQ(DetailsDumpLines(r.resource, d, s), dataOnly);

    // The minimal layout: no erase or language lines.
    s.all = true;
    s.advanced = false;
    const std::vector<std::string> minimal = DetailsDumpLines(r.resource, d, s);
    ASSERT_EQ(minimal.size(), expected.size() - 2);
    EXPECT_EQ(minimal[18], "&Format Data Area: Yes");
    EXPECT_EQ(minimal[19], " E:  1010(MB)");
}

}  // namespace
