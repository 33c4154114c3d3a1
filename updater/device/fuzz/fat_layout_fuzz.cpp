// The FAT layout of a data drive from what the player reports: the input is
// the drive's sector count (8 bytes), its sector size (4 bytes), the FAT
// preference (1 byte) and the label (the rest). A layout that is accepted
// holds together: each FAT has an entry for every cluster plus the two
// reserved ones, the cluster count suits the FAT type (FAT16 4,085 to
// 65,524, FAT32 65,525 to 0x0FFFFFF5), the areas fit the partition, the
// partition fits the drive, and the boot sector says the same.

#include "updater/device/kv_sdisk.h"
#include "test_support/fuzz_check.h"

using namespace hvx::updater;

namespace {

std::uint32_t field(const KvSector512& s, std::size_t at, int width) {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = v << 8 | s[at + i];
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hvx::fuzz::input_reader in(data, size);
    const std::uint64_t sectors = in.u64();
    const std::uint32_t sectorSize = in.u32();
    const std::uint8_t preference = in.byte();
    const auto label = in.rest();
    const CKvSDisk disk(sectors, sectorSize, reinterpret_cast<const char*>(label.data()), label.size(), preference);
    if (disk.GetLastError() != 0)
        return 0;

    const bool fat16 = disk.FatType() == CKvSDisk::kFat16;
    HVX_FUZZ_CHECK(fat16 || disk.FatType() == CKvSDisk::kFat32);
    const std::uint32_t spc = disk.SectorsPerCluster();
    HVX_FUZZ_CHECK(spc >= 1 && spc <= 128 && (spc & (spc - 1)) == 0);

    // Clusters of the data area, as a reader of the volume counts them.
    const std::uint64_t rootSectors = (std::uint64_t{disk.RootEntries()} * 32 + sectorSize - 1) / sectorSize;
    const std::uint64_t front =
        disk.ReservedSectors() + std::uint64_t{CKvSDisk::kNumberOfFats} * disk.FatSize() + rootSectors;
    HVX_FUZZ_CHECK(front < disk.PartitionSectors());
    const std::uint64_t clusters = (disk.PartitionSectors() - front) / spc;
    if (fat16)
        HVX_FUZZ_CHECK(clusters >= 4085 && clusters <= 65524);
    else
        HVX_FUZZ_CHECK(clusters >= 65525 && clusters <= 0x0FFFFFF5);
    const std::uint64_t entries = std::uint64_t{disk.FatSize()} * sectorSize / (fat16 ? 2 : 4);
    HVX_FUZZ_CHECK(entries >= clusters + 2);

    HVX_FUZZ_CHECK(front + clusters * spc <= disk.PartitionSectors());
    HVX_FUZZ_CHECK(std::uint64_t{disk.PartitionSectors()} + disk.SectorsPerTrack() <= disk.UsedSectors());
    HVX_FUZZ_CHECK(disk.UsedSectors() <= disk.TotalSectors());

    // The runs written in front of the data area: back to back from the
    // sector after the boot sector, ending where the data area starts.
    std::uint64_t next = 1;
    for (const KvSectorRun& run : disk.VolumeRuns()) {
        HVX_FUZZ_CHECK(run.first == next && run.count > 0);
        HVX_FUZZ_CHECK(run.head.size() <= sectorSize);
        next += run.count;
    }
    HVX_FUZZ_CHECK(next <= disk.PartitionSectors());
    // The runs in front of the partition stay in its hidden track.
    for (const KvSectorRun& run : disk.DiskRuns())
        HVX_FUZZ_CHECK(run.first + run.count <= disk.SectorsPerTrack());

    const KvSector512& boot = disk.BootSector();
    HVX_FUZZ_CHECK(field(boot, 11, 2) == sectorSize);
    HVX_FUZZ_CHECK(boot[13] == spc);
    HVX_FUZZ_CHECK(field(boot, 14, 2) == disk.ReservedSectors());
    HVX_FUZZ_CHECK(boot[16] == CKvSDisk::kNumberOfFats);
    HVX_FUZZ_CHECK(field(boot, fat16 ? 22 : 36, fat16 ? 2 : 4) == disk.FatSize());
    const std::uint32_t total16 = field(boot, 19, 2), total32 = field(boot, 32, 4);
    HVX_FUZZ_CHECK((total16 ? total16 : total32) == disk.PartitionSectors());
    HVX_FUZZ_CHECK(boot[510] == 0x55 && boot[511] == 0xAA);
    return 0;
}
