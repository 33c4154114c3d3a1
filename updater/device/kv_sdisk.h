#pragma once
// The layout of a freshly formatted data drive: a partitioned disk with one
// FAT16 or FAT32 volume. Everything is computed at construction from the
// drive's size; the fixed sectors (MBR, boot sector, FSInfo, spare) are built
// in memory and the rest is described as runs of sectors, so that the
// formatter (or a test writing an image file) only has to put them in place.

#include "updater/app/kv_base.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace hvx::updater {

using KvSector512 = std::array<std::uint8_t, 512>;

// Whether `label` can stand as a FAT volume label: at most 11 characters,
// each a printable ASCII character other than the ones no FAT name may hold
// (" * + , . / : ; < = > ? [ \ ] |), the rule mkfs.fat applies too.
bool KvIsFatLabel(std::string_view label);

// `count` sectors from `first`: zero except for `head`, which fills the start
// of the run. The progress code says which step of the format it is (53 MBR,
// 54 hidden or zero sectors, 55 single boot-area sectors, 56 FAT copy
// `fatCopy`, 67 root directory).
struct KvSectorRun {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    std::span<const std::uint8_t> head;
    int progressCode = 0;
    int fatCopy = 0;
};

class CKvSDisk : public CKvBase {
public:
    static constexpr std::uint8_t kFat16 = 1;
    static constexpr std::uint8_t kFat32 = 2;
    // Sizes of the root directory and reserved areas the layout uses.
    static constexpr std::uint16_t kFat16RootEntries = 1024;
    static constexpr std::uint16_t kFat32ReservedSectors = 32;
    static constexpr std::uint8_t kNumberOfFats = 2;
    // Drives of this many sectors or more get the largest CHS geometry.
    static constexpr std::uint64_t kLargestGeometrySectors = 0xFC0000;

    // `fatPreference`: 0 none, 1 FAT16, 2 FAT32 (taken only where the volume
    // could be either). Labels longer than 11 bytes are cut. GetLastError():
    // 0, -33 (no usable geometry) or -34 (no usable cluster size).
    CKvSDisk(std::uint64_t totalSectors, std::uint32_t sectorSize, const char* label, std::size_t labelLength,
             std::uint8_t fatPreference);

    std::uint64_t TotalSectors() const { return totalSectors_; }
    std::uint32_t SectorSize() const { return sectorSize_; }
    std::uint8_t FatType() const { return fatType_; }

    std::uint16_t Cylinders() const { return cylinders_; }
    std::uint16_t Heads() const { return heads_; }
    std::uint8_t SectorsPerTrack() const { return sectorsPerTrack_; }
    std::uint64_t UsedSectors() const { return usedSectors_; }
    std::uint64_t UnusedSectors() const { return totalSectors_ - usedSectors_; }
    // D: the partition's sectors (used sectors less the hidden track).
    std::uint32_t PartitionSectors() const { return partitionSectors_; }

    std::uint32_t SectorsPerCluster() const { return sectorsPerCluster_; }
    std::uint32_t FatSize() const { return fatSize_; }
    // Clusters of the data area (what follows the reserved area, the FATs
    // and the FAT16 root directory).
    std::uint64_t DataClusters() const { return sectorsPerCluster_ ? DataClustersFor(sectorsPerCluster_) : 0; }
    std::uint16_t ReservedSectors() const { return fatType_ == kFat32 ? kFat32ReservedSectors : 1; }
    std::uint16_t RootEntries() const { return fatType_ == kFat32 ? 0 : kFat16RootEntries; }
    // Sectors of the root directory region: the FAT16 root entries, or the
    // FAT32 root directory's cluster.
    std::uint32_t RootCount() const { return rootCount_; }

    const KvSector512& Mbr() const { return mbr_; }
    const KvSector512& BootSector() const { return boot_; }
    const KvSector512& FsInfoSector() const { return fsInfo_; }
    const KvSector512& SpareSector() const { return spare_; }
    std::span<const std::uint8_t> FatStartEntries() const;
    // The root directory's first entry: the volume label.
    std::span<const std::uint8_t> LabelEntry() const { return labelEntry_; }

    // Physical-disk runs in front of the volume: the MBR, then the rest of the
    // hidden track as zero sectors (sectors 0 to S - 1).
    std::vector<KvSectorRun> DiskRuns() const;
    // Volume-relative runs after the boot sector (which sits at volume sector
    // 0): the FAT32 reserved area, every FAT copy and the root directory.
    std::vector<KvSectorRun> VolumeRuns() const;

    // The partition-table form of 1-based sector `n`: head, sector with the
    // cylinder's bits 8-9, cylinder bits 0-7. 0 or -34.
    int ChsOf(std::uint64_t n, std::array<std::uint8_t, 3>& out) const;

private:
    int ChooseFatType(std::uint8_t fatPreference);
    int FindGeometry();
    int SearchGeometry(bool evenSectorsOnly);
    int ChooseClusterSize();
    std::uint32_t FatSizeFor(std::uint32_t sectorsPerCluster) const;
    std::uint64_t DataClustersFor(std::uint32_t sectorsPerCluster) const;
    std::uint64_t RootSectors() const;
    // Whole clusters of `g` sectors after the first `front` partition sectors.
    std::uint64_t ClustersAfter(std::uint64_t front, std::uint32_t g) const;
    void BuildLabelEntry();
    void BuildBootSector();
    void BuildFsInfo();
    int BuildMbr();

    std::uint64_t totalSectors_;
    std::uint32_t sectorSize_;
    std::array<std::uint8_t, 11> label_{};
    std::size_t labelLength_ = 0;
    std::array<std::uint8_t, 11> paddedLabel_{};
    std::uint8_t fatType_ = kFat16;

    std::uint16_t cylinders_ = 0;
    std::uint16_t heads_ = 0;
    std::uint8_t sectorsPerTrack_ = 0;
    std::uint64_t usedSectors_ = 0;
    std::uint32_t partitionSectors_ = 0;

    std::uint32_t sectorsPerCluster_ = 0;
    std::uint32_t fatSize_ = 0;
    std::uint32_t rootCount_ = 0;

    KvSector512 mbr_{};
    KvSector512 boot_{};
    KvSector512 fsInfo_{};
    KvSector512 spare_{};
    std::array<std::uint8_t, 32> labelEntry_{};
};

}  // namespace hvx::updater
