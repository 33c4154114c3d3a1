// Disk layouts written into sparse image files and handed to the system's
// FAT checkers: fsck.fat must accept the volume without a change or warning,
// mdir must read its label and empty root both from the volume alone and from
// the whole disk at the partition's offset, and file(1) must read the
// partition entry the MBR describes.

#include "updater/device/tests/sdisk_image_tools.h"

#include <gtest/gtest.h>

namespace hvx::updater::testing {
namespace {

struct CheckCase {
    const char* name;
    std::uint64_t sectors;
    std::uint32_t sectorSize;
    std::uint8_t preference;
    const char* label;
    int fatBits;
    const char* partitionType;  // as file(1) prints it
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

const CheckCase kCases[] = {
    {"1GiB_no_preference", 2097152, 512, 0, "HVXCAM", 16, "ID=0x6"},
    {"1GiB_prefers_fat32", 2097152, 512, 2, "HVXCAM", 32, "ID=0xb"},
    {"4GiB", 8388608, 512, 0, "HVX CAM", 32, "ID=0xb"},
    {"8000_sectors", 8000, 512, 0, "ABCDEFGH", 16, "ID=0x6"},
    {"16_bit_size_field", 65596, 512, 0, "HVXCAM", 16, "ID=0x6"},
    {"32_bit_size_field", 65598, 512, 0, "HVXCAM", 16, "ID=0x6"},
    {"largest_geometry_threshold", 16515072, 512, 0, "HVXCAM", 32, "ID=0xb"},
    {"32GiB", 67108864, 512, 1, "HVXCAM", 32, "ID=0xb"},
    {"2GiB_of_2048_byte_sectors", 1048576, 2048, 0, "HVXCAM", 32, "ID=0xb"},
    {"256MiB_of_2048_byte_sectors", 131072, 2048, 0, "HVXCAM", 16, "ID=0x6"},
    {"long_label_cut", 2097152, 512, 0, "HVXCAMERAKIT", 16, "ID=0x6"},
    {"no_label", 8388608, 512, 0, "", 32, "ID=0xb"},
    // Sizes whose FAT once came out one entry short of the clusters.
    {"fat_entries_8302_sectors", 8302, 512, 2, "HVXCAM", 16, "ID=0x6"},
    {"fat_entries_94354_sectors", 94354, 512, 2, "HVXCAM", 16, "ID=0x6"},
    {"fat_entries_3703345_sectors", 3703345, 512, 1, "HVXCAM", 16, "ID=0x6"},
    {"fat_entries_327742_sectors", 327742, 512, 0, "HVXCAM", 16, "ID=0x6"},
};

class SDiskCheckers : public ::testing::TestWithParam<CheckCase> {};

TEST_P(SDiskCheckers, VolumeAndDiskImagesPass) {
    if (!CheckersOnThisSystem())
        GTEST_SKIP() << "no FAT checkers on this system";
    const CheckCase& c = GetParam();
    const std::string label(c.label);
    CKvSDisk disk(c.sectors, c.sectorSize, c.label, label.size(), c.preference);
    ASSERT_EQ(disk.GetLastError(), 0);
    const std::string shownLabel = label.substr(0, 11);

    ScratchDir dir;
    const std::string volume = dir.File("volume.img");
    ASSERT_NO_FATAL_FAILURE(WriteVolumeImage(disk, volume));
    ExpectCheckersAccept(volume, 0, shownLabel, c.fatBits);
    std::filesystem::remove(volume);

    const std::string whole = dir.File("disk.img");
    ASSERT_NO_FATAL_FAILURE(WriteDiskImage(disk, whole));
    ExpectCheckersAccept(whole, std::uint64_t{disk.SectorsPerTrack()} * c.sectorSize, shownLabel, c.fatBits);

    ToolResult mbr = RunTool("file -b " + ShellQuote(whole));
    ASSERT_EQ(mbr.exitCode, 0) << mbr.output;
    EXPECT_NE(mbr.output.find(std::string("partition 1 : ") + c.partitionType + ", active"), std::string::npos)
        << mbr.output;
    EXPECT_NE(mbr.output.find("startsector " + std::to_string(disk.SectorsPerTrack()) + ", " +
                              std::to_string(disk.PartitionSectors()) + " sectors"),
              std::string::npos)
        << mbr.output;
}

INSTANTIATE_TEST_SUITE_P(Drives, SDiskCheckers, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hvx::updater::testing
