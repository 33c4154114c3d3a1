#pragma once
// How bulk transfers of the device layer are cut: chunks of 65536 / sector
// size sectors (at least one), the whole chunks first, then one shorter
// chunk for the rest. Buffers therefore never grow with a drive's size.

#include <algorithm>
#include <cstdint>

namespace hvx::updater {

struct KvChunk {
    std::uint64_t first = 0;  // first sector of the chunk
    std::uint32_t count = 0;  // sectors in it
};

class KvChunks {
public:
    static constexpr std::uint32_t kChunkBytes = 65536;

    static std::uint32_t SectorsPerChunk(std::uint32_t sectorSize) {
        return sectorSize == 0 ? 1 : std::max<std::uint32_t>(1, kChunkBytes / sectorSize);
    }

    KvChunks(std::uint64_t totalSectors, std::uint32_t sectorSize)
        : total_(totalSectors), perChunk_(SectorsPerChunk(sectorSize)) {}

    std::uint64_t TotalSectors() const { return total_; }
    std::uint32_t PerChunk() const { return perChunk_; }
    std::uint64_t Whole() const { return total_ / perChunk_; }
    std::uint64_t Count() const { return Whole() + (total_ % perChunk_ ? 1 : 0); }
    KvChunk At(std::uint64_t k) const {
        const std::uint64_t first = k * perChunk_;
        return {first, static_cast<std::uint32_t>(std::min<std::uint64_t>(perChunk_, total_ - first))};
    }

private:
    std::uint64_t total_;
    std::uint32_t perChunk_;
};

}  // namespace hvx::updater
