/*
 * Decides from the bytes of sector 0 where the volume on a disk lies. The partition lookup first
 * rules out a FAT boot sector, since one can end in the same 0x55 0xAA signature, and then takes
 * the first used entry of the four, provided it fits the disk.
 */
#include "simulator/partition_table.h"

#include <cstring>

namespace hvx::sim {

namespace {

std::uint32_t get_le32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

}  // namespace

bool looks_like_fat_boot_sector(std::span<const std::uint8_t> s) {
    if (s.size() < 512 || !(s[0] == 0xEB || s[0] == 0xE9))
        return false;
    return std::memcmp(&s[54], "FAT", 3) == 0 || std::memcmp(&s[82], "FAT", 3) == 0;
}

std::optional<VolumeExtent> first_partition(std::span<const std::uint8_t> s, std::uint64_t disk_sectors) {
    if (s.size() < 512 || s[510] != 0x55 || s[511] != 0xAA || looks_like_fat_boot_sector(s))
        return std::nullopt;
    // Boot indicators other than 0x00 and 0x80 mean this is no partition table.
    for (int i = 0; i < 4; ++i) {
        std::uint8_t boot = s[446 + 16 * i];
        if (boot != 0x00 && boot != 0x80)
            return std::nullopt;
    }
    for (int i = 0; i < 4; ++i) {
        std::size_t e = 446 + 16 * std::size_t(i);
        std::uint8_t type = s[e + 4];
        std::uint64_t first = get_le32(s, e + 8), count = get_le32(s, e + 12);
        if (type == 0 || count == 0)
            continue;
        // The subtraction cannot wrap, because first is already known to be below disk_sectors. On
        // a disk of 1000 sectors, an entry starting at 100 may hold up to 900.
        if (first == 0 || first >= disk_sectors || count > disk_sectors - first)
            return std::nullopt;  // a table that does not fit the disk is not believed
        return VolumeExtent{first, count};
    }
    return std::nullopt;
}

}  // namespace hvx::sim
