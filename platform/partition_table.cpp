/*
 * Converts between the four 16-byte slots of an MBR sector and a PartitionLayout. Parsing turns
 * 32-bit sector numbers into byte positions, and writing divides them back; a partition's index in
 * the array, not its number field, decides which slot it lands in. Writing builds the table in a
 * separate buffer and touches sector 0 only once every used entry has passed its checks, so a
 * refused layout leaves the sector as it was.
 */
#include "platform/partition_table.h"

#include <algorithm>
#include <cerrno>

namespace hvx::platform {

namespace {

constexpr std::size_t kSignature = 440;
constexpr std::size_t kEntries = 446;
constexpr std::size_t kEntryBytes = 16;

std::uint32_t get_u32_le(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
}

void put_u32_le(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = std::uint8_t(value >> (8 * i));
}

// Cylinder, head and sector of `lba` packed the usual way; past cylinder
// 1023 the field holds the largest address it can.
void put_chs(std::span<std::uint8_t> bytes, std::size_t at, std::uint64_t lba, const DiskGeometry& geometry) {
    // Zero heads or sectors fall back to 255 and 63, which also keeps the divisions below from
    // dividing by zero.
    std::uint32_t heads = geometry.tracks_per_cylinder ? geometry.tracks_per_cylinder : 255;
    std::uint32_t sectors = geometry.sectors_per_track ? geometry.sectors_per_track : 63;
    std::uint64_t cylinder = lba / (std::uint64_t(heads) * sectors);
    std::uint32_t head = std::uint32_t((lba / sectors) % heads);
    // Sectors count from 1. With 255 heads and 63 sectors, LBA 2048 becomes cylinder 0, head 32,
    // sector 33.
    std::uint32_t sector = std::uint32_t(lba % sectors) + 1;
    if (cylinder > 1023) {
        cylinder = 1023;
        head = 254;
        sector = 63;
    }
    bytes[at] = std::uint8_t(head);
    // The cylinder's top two bits share this byte with the six-bit sector: cylinder 1023 with
    // sector 63 gives 0xFF here and 0xFF in the next byte.
    bytes[at + 1] = std::uint8_t((sector & 0x3F) | ((cylinder >> 2) & 0xC0));
    bytes[at + 2] = std::uint8_t(cylinder & 0xFF);
}

}  // namespace

PartitionLayout parse_partition_table(std::span<const std::uint8_t> sector0, std::uint32_t bytes_per_sector) {
    PartitionLayout layout;
    if (sector0.size() < kMbrBytes)
        return layout;
    std::uint64_t bps = bytes_per_sector ? bytes_per_sector : 512;
    layout.signature = get_u32_le(sector0, kSignature);
    for (std::size_t i = 0; i < layout.partitions.size(); ++i) {
        std::size_t at = kEntries + i * kEntryBytes;
        PartitionEntry& entry = layout.partitions[i];
        entry.type = sector0[at + 4];
        if (entry.type == 0)
            continue;
        entry.boot = sector0[at] == 0x80;
        entry.hidden_sectors = get_u32_le(sector0, at + 8);
        // The 64-bit bps keeps the product from wrapping: sector 2048 of 512 bytes starts at byte
        // 1048576.
        entry.start_bytes = entry.hidden_sectors * bps;
        entry.length_bytes = get_u32_le(sector0, at + 12) * bps;
        entry.number = std::uint32_t(i + 1);
        entry.recognized = true;
    }
    return layout;
}

int write_partition_table(std::span<std::uint8_t> sector0, const PartitionLayout& layout,
                          const DiskGeometry& geometry) {
    if (sector0.size() < kMbrBytes)
        return EINVAL;
    std::uint64_t bps = geometry.bytes_per_sector ? geometry.bytes_per_sector : 512;
    std::uint8_t entries[4 * kEntryBytes] = {};
    std::span<std::uint8_t> table(entries);
    for (std::size_t i = 0; i < layout.partitions.size(); ++i) {
        const PartitionEntry& entry = layout.partitions[i];
        // A skipped slot stays all zero in the buffer, which clears whatever the sector held
        // there.
        if (entry.type == 0 || entry.length_bytes == 0)
            continue;
        if (entry.start_bytes % bps != 0 || entry.length_bytes % bps != 0)
            return EINVAL;
        std::uint64_t first = entry.start_bytes / bps;
        std::uint64_t count = entry.length_bytes / bps;
        if (first > 0xFFFFFFFFu || count > 0xFFFFFFFFu)
            return EINVAL;
        std::size_t at = i * kEntryBytes;
        table[at] = entry.boot ? 0x80 : 0x00;
        put_chs(table, at + 1, first, geometry);
        table[at + 4] = entry.type;
        // The end address is inclusive: 100 sectors from 2048 end at 2147.
        put_chs(table, at + 5, first + count - 1, geometry);
        put_u32_le(table, at + 8, std::uint32_t(first));
        put_u32_le(table, at + 12, std::uint32_t(count));
    }
    put_u32_le(sector0, kSignature, layout.signature);
    std::copy(std::begin(entries), std::end(entries), sector0.begin() + kEntries);
    sector0[510] = 0x55;
    sector0[511] = 0xAA;
    return 0;
}

}  // namespace hvx::platform
