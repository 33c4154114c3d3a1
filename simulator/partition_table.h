#pragma once
// Finding the volume on a disk the way a host does: the first partition of
// the MBR partition table in sector 0, or no table at all (a volume without
// a table, e.g. a FAT boot sector in sector 0, or a blank disk).

#include "simulator/sim_device.h"

#include <cstdint>
#include <optional>
#include <span>

namespace hvx::sim {

// `sector0` holds at least 512 bytes of the disk's first sector.
std::optional<VolumeExtent> first_partition(std::span<const std::uint8_t> sector0, std::uint64_t disk_sectors);

// True when the sector looks like a FAT boot sector (jump, and "FAT" at the
// file-system type field of FAT12/16 or of FAT32).
bool looks_like_fat_boot_sector(std::span<const std::uint8_t> sector0);

}  // namespace hvx::sim
