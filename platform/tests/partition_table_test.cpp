/*
 * Writes a partition layout into a 512-byte boot sector and parses it back. One sector buffer
 * serves the whole test: it is filled, inspected byte by byte, then parsed and compared with the
 * layout that went in. Two layouts the sector cannot express must be refused with EINVAL.
 */
#include "platform/partition_table.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <vector>

using namespace hvx::platform;

namespace {

TEST(PartitionTable, WrittenEntriesReadBackAndBootCodeStays) {
    std::vector<std::uint8_t> sector(512, 0x90);
    DiskGeometry geometry{.cylinders = 1000, .media_type = 11, .tracks_per_cylinder = 255, .sectors_per_track = 63,
                          .bytes_per_sector = 512};
    PartitionLayout layout;
    layout.signature = 0x12345678;
    layout.partitions[0] = {63 * 512, 16000000ull * 512, 63, 1, 0x0B, true, true};
    // Slot 2 lands at byte 446 + 2 * 16 = 478, and its start sector gives cylinder 17000000 / (255
    // * 63) = 1058.
    layout.partitions[2] = {17000000ull * 512, 100 * 512, 17000000, 3, 0x06, false, true};
    ASSERT_EQ(write_partition_table(sector, layout, geometry), 0);

    EXPECT_EQ(sector[0], 0x90);  // boot code untouched
    EXPECT_EQ(sector[510], 0x55);
    EXPECT_EQ(sector[511], 0xAA);
    // First entry: boot flag, CHS of sector 63 = (0, 1, 1), type 0x0B.
    EXPECT_EQ(std::vector<std::uint8_t>(sector.begin() + 446, sector.begin() + 451),
              (std::vector<std::uint8_t>{0x80, 1, 1, 0, 0x0B}));
    // The third entry ends past cylinder 1023: the largest CHS value.
    EXPECT_EQ(std::vector<std::uint8_t>(sector.begin() + 478 + 5, sector.begin() + 478 + 8),
              (std::vector<std::uint8_t>{254, 0xFF, 0xFF}));
    EXPECT_EQ(parse_partition_table(sector, 512), layout);

    PartitionLayout misaligned;
    // Byte 100 is not a multiple of the 512-byte sector.
    misaligned.partitions[0] = {100, 512, 0, 1, 6, false, true};
    EXPECT_EQ(write_partition_table(sector, misaligned, geometry), EINVAL);
    PartitionLayout tooFar;
    // Sector 2^32 is one past what a 32-bit start field holds.
    tooFar.partitions[0] = {(1ull << 32) * 512, 512, 0, 1, 6, false, true};
    EXPECT_EQ(write_partition_table(sector, tooFar, geometry), EINVAL);
}

}  // namespace
