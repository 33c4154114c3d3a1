// The formatter over a virtual player's data drive: every layout it writes
// passes fsck.fat and mdir, the volume steps come in order, verification and
// transport failures stop it, and the second-drive image file is written
// whole.

#include "updater/device/kv_data_drive.h"
#include "updater/device/kv_formatter.h"
#include "updater/device/kv_sdisk.h"
#include "updater/device/tests/drive_player_rig.h"
#include "updater/device/tests/sdisk_image_tools.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace hvx::updater::testing {
namespace {

using Lines = std::vector<std::string>;

// Shared set-up for both fixtures below. It derives from no gtest class itself, so it can be
// joined to either TestWithParam or Test. MakeDataDrive has to run before Formatter, because the
// formatter is handed the address of the drive that it initialises.
class FormatterRig : public PlayerRigBase {
public:
    // A player whose only drive is a data drive of `sectors` sectors.
    void MakeDataDrive(std::uint64_t sectors, std::uint32_t sectorSize, std::uint8_t preference = 0,
                       const std::vector<std::string>& table = {",Data,0,0x0A,0"}) {
        MakeRig({{0, 0x0A, sectors * sectorSize}}, sectorSize, table);
        // The preference is set before Init and before a formatter exists, so the whole format
        // runs with it.
        config.SetFileSystem(preference);
        KvAllocationEntry entry = Entry(0);
        ASSERT_EQ(drive.Init(transport.get(), updater.get(), &entry, 2), 0);
    }
    std::unique_ptr<CKvFormatter> Formatter(int osClass = 4) {
        auto formatter = std::make_unique<CKvFormatter>(updater.get(), &drive, transport.get(), osClass, 1);
        // A zero pause keeps the many formats in these tests from waiting around the boot sector.
        formatter->SetBootSectorPause(std::chrono::milliseconds(0));
        return formatter;
    }
    // The volume alone, as a sparse file the checkers can read.
    std::string ExtractVolume(const CKvSDisk& disk, const ScratchDir& scratch) {
        std::string path = scratch.File("volume.img");
        const std::uint64_t ss = disk.SectorSize();
        // The partition starts one track into the disk: with 32 sectors of 512 bytes, at byte
        // 16384.
        const std::uint64_t from = disk.SectorsPerTrack() * ss;
        // Widened before multiplying, since the 32GiB case comes to about 2^35 bytes and would not
        // fit in 32 bits.
        const std::uint64_t length = std::uint64_t{disk.PartitionSectors()} * ss;
        // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and
        // so need a void function.
        EXPECT_TRUE(CopyFileRange(player->image_file().string(), from, length, path)) << path;
        return path;
    }

    CKvDataDrive drive;
};

// One drive and the FAT width expected on it. The capacity is sectors times sectorSize, so 1048576
// sectors of 2048 bytes make 2 GiB.
struct FormatCase {
    const char* name;
    std::uint64_t sectors;
    std::uint32_t sectorSize;
    std::uint8_t preference;
    int osClass;
    int fatBits;
};

// Found by gtest through argument-dependent lookup; without it a failing case would be shown as
// raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

// With preference 0 the width follows the size: 16 bits at 1 GiB, 32 at 4 GiB. Preference 2 gives
// FAT32 on the same 2097152 sectors that otherwise get FAT16.
const FormatCase kFormats[] = {
    {"1GiB_no_preference", 2097152, 512, 0, 4, 16},
    {"1GiB_prefers_fat32", 2097152, 512, 2, 4, 32},
    {"1GiB_boot_sector_through_the_volume", 2097152, 512, 0, 3, 16},
    {"4GiB", 8388608, 512, 0, 4, 32},
    {"8000_sectors", 8000, 512, 0, 2, 16},
    {"16_bit_size_field", 65596, 512, 0, 4, 16},
    {"32_bit_size_field", 65598, 512, 0, 4, 16},
    {"32GiB", 67108864, 512, 0, 4, 32},
    {"2GiB_of_2048_byte_sectors", 1048576, 2048, 0, 4, 32},
    {"2048_byte_sectors_through_the_volume", 131072, 2048, 0, 2, 16},
};

class FormatterLayouts : public FormatterRig, public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatterLayouts, FormattedDrivePassesTheCheckers) {
    if (!CheckersOnThisSystem())
        GTEST_SKIP() << "no FAT checkers on this system";
    const FormatCase& c = GetParam();
    // An ASSERT inside a helper returns only from that helper, so the wrapper is what stops the
    // test when set-up fails.
    ASSERT_NO_FATAL_FAILURE(MakeDataDrive(c.sectors, c.sectorSize, c.preference));
    // Old content where the FATs and the root go.
    WriteDriveBytes(0, 40 * c.sectorSize, Pattern(64 * 1024));

    ASSERT_EQ(Formatter(c.osClass)->Format(0, "HVXCAM", 6, 0), 0);
    // The layout is computed again from the same inputs as the format, to learn where the
    // partition should lie without asking the formatter.
    CKvSDisk disk(c.sectors, c.sectorSize, "HVXCAM", 6, c.preference);
    ASSERT_EQ(disk.GetLastError(), 0);
    ScratchDir scratch;
    ExpectCheckersAccept(ExtractVolume(disk, scratch), 0, "HVXCAM", c.fatBits);
    // The same volume is checked again inside the whole disk image, this time by its byte offset,
    // which also shows that it was written at the right place.
    ExpectCheckersAccept(player->image_file().string(), std::uint64_t{disk.SectorsPerTrack()} * c.sectorSize,
                         "HVXCAM", c.fatBits);
    // The simulated system sees the partition the MBR describes.
    auto extent = player->volume_extent();
    ASSERT_TRUE(extent);
    EXPECT_EQ(extent->first_sector, disk.SectorsPerTrack());
    EXPECT_EQ(extent->sectors, disk.PartitionSectors());
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Drives, FormatterLayouts, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

class FormatterSteps : public FormatterRig, public ::testing::Test {};

TEST_F(FormatterSteps, VolumeStepsAndProgressInOrder) {
    ASSERT_NO_FATAL_FAILURE(MakeDataDrive(8388608, 512));  // FAT32: 1024 x 256 x 32, FAT size 1024
    ASSERT_EQ(Formatter(4)->Format(0, "HVXCAM", 6, 0), 0);
    // Sector numbers count from the start of the disk until the second "open", and from the start
    // of the volume after it. Thus "write 32+1" puts the boot sector at the partition start, while
    // the later "write 32+128" begins the first FAT. Two FATs of 1024 sectors take sixteen writes
    // of 128 and end at 32 + 2048 = 2080, where the last 64 sectors are written.
    EXPECT_EQ(transport->trace,
              (Lines{"unlock", "close", "disk", "lock", "geometry", "layout 32", "write 0+1", "write 1+31",
                     "write 32+1", "unlock", "close", "open", "lock", "write 1+1", "write 2+1", "write 3+3",
                     "write 6+1", "write 7+1", "write 8+1", "write 9+23", "write 32+128", "write 160+128",
                     "write 288+128", "write 416+128", "write 544+128", "write 672+128", "write 800+128",
                     "write 928+128", "write 1056+128", "write 1184+128", "write 1312+128", "write 1440+128",
                     "write 1568+128", "write 1696+128", "write 1824+128", "write 1952+128", "write 2080+64",
                     "dismount"}));
    EXPECT_EQ(progress.calls, (Lines{"op 53 2", "op 54 2", "op 52 2", "op 55 2", "op 55 2", "op 55 2", "op 54 2",
                                     "op 55 2", "op 55 2", "op 55 2", "op 54 2", "drive 56 18 1", "drive 56 18 2",
                                     "op 67 2"}));
}

TEST_F(FormatterSteps, TooSmallDriveWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(MakeDataDrive(4096, 512));
    WriteDriveBytes(0, 0, Pattern(512));
    EXPECT_EQ(Formatter()->Format(0, "HVXCAM", 6, 0), -34);
    // The size is refused before the first transport step, so the disk is not even locked.
    EXPECT_TRUE(transport->trace.empty());
    EXPECT_EQ(DriveBytes(0, 0, 512), Pattern(512));
}

TEST_F(FormatterSteps, ReadBackDifferenceStopsTheFormat) {
    ASSERT_NO_FATAL_FAILURE(MakeDataDrive(2097152, 512));
    // This number counts from the start of the disk: 32 sectors before the partition, one boot
    // sector and a first FAT of 128 give 161.
    transport->spoilSector = 32 + 1 + 128;  // the second FAT's first sector, on the disk
    auto formatter = Formatter();
    EXPECT_EQ(formatter->Format(0, "HVXCAM", 6, 0), -57);
    EXPECT_EQ(formatter->GetLastError(), -57);
    // The trace counts from the volume start, so disk sector 161 appears as 161 - 32 = 129. The
    // write itself is recorded and the comparison after it fails, which makes it the last step.
    EXPECT_EQ(transport->trace.back(), "write 129+128");
    EXPECT_EQ(std::count(transport->trace.begin(), transport->trace.end(), "dismount"), 0);
}

// Each row makes one named transport step fail and gives the result and the last step reached. The
// two dismount rows differ only in mediaErased: with 0 the error -40 is returned, with 1 the
// format still reports success.
TEST_F(FormatterSteps, StepFailuresAreReturned) {
    struct Case {
        const char* step;
        int error;
        int mediaErased;
        int result;
        const char* lastStep;
    } cases[] = {
        {"disk", -55, 0, -55, "disk"},
        {"lock", -31, 0, -31, "lock"},
        {"layout", -25, 0, -25, "layout 50"},
        {"open", -24, 0, -24, "open"},
        {"write", -37, 0, -37, "write 0+1"},
        {"dismount", -40, 0, -40, "dismount"},
        {"dismount", -40, 1, 0, "dismount"},
    };
    for (const Case& c : cases) {
        // Every row gets a new player, because a failure left from an earlier row would stop the
        // format before the step under test.
        ASSERT_NO_FATAL_FAILURE(MakeDataDrive(8000, 512));
        transport->failures[c.step] = c.error;
        EXPECT_EQ(Formatter()->Format(c.mediaErased, "HVXCAM", 6, 0), c.result) << c.step;
        // The trace may add a number to the step name: the "layout" failure shows as "layout 50"
        // on this drive, against "layout 32" on the 4 GiB one.
        EXPECT_EQ(transport->trace.back(), c.lastStep) << c.step;
        ASSERT_EQ(DestroyPlayer(), "");
    }
}

TEST_F(FormatterSteps, ImageFileIsWrittenWholeWithItsTailPadded) {
    ASSERT_NO_FATAL_FAILURE(MakeDataDrive(8000, 512, 0, {",Data,0,0x0A,0", "disk2.img,Second,0,0x1A,0"}));
    // Two whole chunks and 1000 bytes more: the tail takes two sectors.
    const std::vector<std::uint8_t> image = Pattern(2 * 65536 + 1000);
    WriteFile("disk2.img", image);
    // The 0xEE bytes cover both tail sectors, so the 24 bytes after the image's last 1000 read as
    // zero only if the padding is really written.
    WriteDriveBytes(0, 2 * 65536, std::vector<std::uint8_t>(1024, 0xEE));

    ASSERT_EQ(Formatter()->WriteImageFile(), 0);
    std::vector<std::uint8_t> expected = image;
    expected.resize(2 * 65536 + 1024, 0);
    EXPECT_EQ(DriveBytes(0, 0, expected.size()), expected);
    // Chunks of 65536 bytes are 128 sectors, so the tail starts at sector 256 and its 1000 bytes
    // round up to two sectors.
    EXPECT_EQ(transport->trace, (Lines{"disk", "lock", "write 0+128", "write 128+128", "write 256+2",
                                       "dismount", "unlock", "close"}));
    EXPECT_EQ(progress.calls, (Lines{"op 73 6"}));
}

TEST_F(FormatterSteps, ImageFileThatCannotBeOpenedLeavesTheDiskLocked) {
    ASSERT_NO_FATAL_FAILURE(MakeDataDrive(8000, 512, 0, {",Data,0,0x0A,0", "missing.img,Second,0,0x1A,0"}));
    EXPECT_EQ(Formatter()->WriteImageFile(), -11);
    // The file is opened only after the disk is locked, and the error return adds no unlock or
    // close to the trace.
    EXPECT_EQ(transport->trace, (Lines{"disk", "lock"}));

    transport->trace.clear();
    WriteFile("missing.img", Pattern(512));
    // The file now exists, so the second call gets past opening it. Its single sector goes to
    // sector 0, where the spoiled read-back gives -57 instead of -11.
    transport->spoilSector = 0;
    EXPECT_EQ(Formatter()->WriteImageFile(), -57);
}

}  // namespace
}  // namespace hvx::updater::testing
