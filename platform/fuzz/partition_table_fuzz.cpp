// Sector 0 of a disk as read from the device: a sector size (two bytes, 0
// for the default) and then the sector. What is read writes back and reads
// again to the same layout.

#include "platform/partition_table.h"
#include "test_support/fuzz_check.h"

#include <vector>

using namespace hvx::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hvx::fuzz::input_reader in(data, size);
    const std::uint32_t bytes_per_sector = in.u16();
    auto sector = in.rest();
    const PartitionLayout layout = parse_partition_table(sector, bytes_per_sector);
    if (sector.size() < kMbrBytes) {
        HVX_FUZZ_CHECK(layout == PartitionLayout{});
        return 0;
    }

    std::vector<std::uint8_t> written(sector.begin(), sector.end());
    DiskGeometry geometry;
    geometry.bytes_per_sector = bytes_per_sector;
    HVX_FUZZ_CHECK(write_partition_table(written, layout, geometry) == 0);
    HVX_FUZZ_CHECK(written[510] == 0x55 && written[511] == 0xAA);
    // The boot code before the signature is left alone.
    HVX_FUZZ_CHECK(std::equal(written.begin(), written.begin() + 440, sector.begin()));

    // An entry of no length is written as an unused slot.
    PartitionLayout expected = layout;
    for (auto& entry : expected.partitions)
        if (entry.length_bytes == 0)
            entry = PartitionEntry{};
    HVX_FUZZ_CHECK(parse_partition_table(written, bytes_per_sector) == expected);
    return 0;
}
