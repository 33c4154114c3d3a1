#pragma once
// The four primary entries of a master boot record, read into a
// PartitionLayout and written from one. Byte positions in the layout are
// converted with the disk's sector size; CHS fields follow the geometry.

#include "platform/drive_view.h"
#include "platform/raw_disk.h"

#include <cstdint>
#include <span>

namespace hvx::platform {

inline constexpr std::size_t kMbrBytes = 512;

// The layout sector 0 describes. Sector 0 must hold at least 512 bytes.
PartitionLayout parse_partition_table(std::span<const std::uint8_t> sector0, std::uint32_t bytes_per_sector);

// Writes `layout` into the disk signature, the four entries and the boot
// signature of `sector0`, leaving the boot code alone. 0, or EINVAL when a
// used entry does not start and end on sectors or does not fit 32-bit LBAs.
int write_partition_table(std::span<std::uint8_t> sector0, const PartitionLayout& layout,
                          const DiskGeometry& geometry);

}  // namespace hvx::platform
