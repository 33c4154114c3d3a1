// The disk layout computed for a data drive: FAT type, CHS geometry, cluster
// and FAT sizes, and the bytes of the fixed sectors.

#include "updater/device/kv_sdisk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace hvx::updater {
namespace {

std::uint32_t le16(const KvSector512& s, std::size_t at) { return s[at] | (s[at + 1] << 8); }
std::uint32_t le32(const KvSector512& s, std::size_t at) {
    return s[at] | (s[at + 1] << 8) | (s[at + 2] << 16) | (std::uint32_t{s[at + 3]} << 24);
}

struct LayoutCase {
    const char* name;
    std::uint64_t sectors;
    std::uint32_t sectorSize;
    std::uint8_t preference;
    int error;
    std::uint8_t fatType;
    std::uint16_t cylinders, heads;
    std::uint8_t sectorsPerTrack;
    std::uint64_t used;
    std::uint32_t sectorsPerCluster, fatSize, rootCount;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

constexpr std::uint8_t F16 = CKvSDisk::kFat16, F32 = CKvSDisk::kFat32;

const LayoutCase kLayouts[] = {
    // 1 GiB: the first exact product with an even sectors-per-track value.
    {"1GiB_no_preference", 2097152, 512, 0, 0, F16, 256, 256, 32, 2097152, 64, 128, 64},
    {"1GiB_prefers_fat16", 2097152, 512, 1, 0, F16, 256, 256, 32, 2097152, 64, 128, 64},
    // 32 sectors per cluster leaves 65,502 data clusters, too few for FAT32.
    {"1GiB_prefers_fat32", 2097152, 512, 2, 0, F32, 256, 256, 32, 2097152, 16, 1024, 16},
    {"4GiB_no_preference", 8388608, 512, 0, 0, F32, 1024, 256, 32, 8388608, 64, 1024, 64},
    {"4GiB_prefers_fat16", 8388608, 512, 1, 0, F32, 1024, 256, 32, 8388608, 64, 1024, 64},
    // 2 GiB is still FAT16 by size, but 64-sector clusters number over 0xFFF4.
    {"2GiB_turns_fat32", 4194304, 512, 1, 0, F32, 512, 256, 32, 4194304, 32, 1024, 32},
    {"8000_sectors", 8000, 512, 0, 0, F16, 1, 160, 50, 8000, 1, 31, 64},
    {"4096_sectors_too_small", 4096, 512, 0, -34, 0, 0, 0, 0, 0, 0, 0, 0},
    {"largest_geometry_threshold", 16515072, 512, 0, 0, F32, 1024, 255, 63, 16515072, 64, 2016, 64},
    {"32GiB", 67108864, 512, 0, 0, F32, 1024, 255, 63, 67108864, 64, 8191, 64},
    {"2TiB_read_capacity_limit", 0x100000000ull, 512, 0, 0, F32, 1024, 255, 63, 0x100000000ull, 64, 524224, 64},
    {"2GiB_of_2048_byte_sectors", 1048576, 2048, 0, 0, F32, 128, 256, 32, 1048576, 8, 1023, 8},
    {"256MiB_of_2048_byte_sectors", 131072, 2048, 0, 0, F16, 16, 256, 32, 131072, 16, 32, 16},
    // Geometry under the drive's size: the remainder stays unused.
    {"inexact_geometry", 65599, 512, 0, 0, F16, 13, 87, 58, 65598, 16, 16, 64},
    {"no_sectors", 0, 512, 0, -33, 0, 0, 0, 0, 0, 0, 0, 0},
    {"sector_size_zero", 8000, 0, 0, -33, 0, 0, 0, 0, 0, 0, 0, 0},
    {"sector_size_not_a_power_of_two", 8000, 520, 0, -33, 0, 0, 0, 0, 0, 0, 0, 0},
    {"sector_size_above_32KiB", 8000, 65536, 0, -34, 0, 0, 0, 0, 0, 0, 0, 0},
    // The partition's size field is 32 bits wide.
    {"partition_over_32_bits", 0x200000000ull, 512, 0, -33, 0, 0, 0, 0, 0, 0, 0, 0},
};

class SDiskLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SDiskLayout, ComputesTypeGeometryAndSizes) {
    const LayoutCase& c = GetParam();
    CKvSDisk disk(c.sectors, c.sectorSize, "HVXCAM", 6, c.preference);
    ASSERT_EQ(disk.GetLastError(), c.error);
    EXPECT_EQ(disk.ObjectName(), "CKvDisk");
    if (c.error)
        return;
    EXPECT_EQ(disk.FatType(), c.fatType);
    EXPECT_EQ(disk.Cylinders(), c.cylinders);
    EXPECT_EQ(disk.Heads(), c.heads);
    EXPECT_EQ(disk.SectorsPerTrack(), c.sectorsPerTrack);
    EXPECT_EQ(disk.UsedSectors(), c.used);
    EXPECT_EQ(disk.UnusedSectors(), c.sectors - c.used);
    EXPECT_EQ(disk.PartitionSectors(), c.used - c.sectorsPerTrack);
    EXPECT_EQ(disk.SectorsPerCluster(), c.sectorsPerCluster);
    EXPECT_EQ(disk.FatSize(), c.fatSize);
    EXPECT_EQ(disk.RootCount(), c.rootCount);
    EXPECT_EQ(disk.ReservedSectors(), c.fatType == F32 ? 32 : 1);
}

INSTANTIATE_TEST_SUITE_P(Drives, SDiskLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// Every FAT must hold an entry for each data cluster plus its two reserved
// entries, and a volume's cluster count must be one its type can number
// (readers take the type from that count). Swept over drive sizes of both
// sector sizes and every preference, beside the sizes where the FAT once
// came out one entry short.
struct FatCapacity {
    std::uint64_t sectors;
    std::uint32_t sectorSize;
    std::uint8_t preference;
};

::testing::AssertionResult FatHoldsEveryCluster(const FatCapacity& c) {
    CKvSDisk disk(c.sectors, c.sectorSize, "HVXCAM", 6, c.preference);
    if (disk.GetLastError() != 0)
        return ::testing::AssertionSuccess();  // nothing is written for it
    const bool fat16 = disk.FatType() == CKvSDisk::kFat16;
    const std::uint64_t front = disk.ReservedSectors() + std::uint64_t{2} * disk.FatSize() +
                                (fat16 ? disk.RootCount() : 0);
    const std::uint64_t clusters = (disk.PartitionSectors() - front) / disk.SectorsPerCluster();
    const std::uint64_t entries = std::uint64_t{disk.FatSize()} * c.sectorSize / (fat16 ? 2 : 4);
    const bool countFitsType = fat16 ? clusters >= 4085 && clusters <= 65524
                                     : clusters >= 65525 && clusters <= 0x0FFFFFF5;
    if (clusters != disk.DataClusters() || entries < clusters + 2 || !countFitsType)
        return ::testing::AssertionFailure()
               << c.sectors << " sectors of " << c.sectorSize << ", preference " << int(c.preference) << ": FAT"
               << (fat16 ? 16 : 32) << ", " << clusters << " clusters (" << disk.DataClusters()
               << " reported), FAT of " << disk.FatSize() << " sectors holds " << entries << " entries";
    return ::testing::AssertionSuccess();
}

TEST(SDiskFatSize, ReportedShortSizesHoldEveryCluster) {
    const FatCapacity cases[] = {
        {8302, 512, 2}, {94354, 512, 2}, {3703345, 512, 1}, {327742, 512, 0},
    };
    for (const FatCapacity& c : cases) {
        EXPECT_TRUE(FatHoldsEveryCluster(c));
        EXPECT_EQ(CKvSDisk(c.sectors, c.sectorSize, "", 0, c.preference).GetLastError(), 0);
    }
}

TEST(SDiskFatSize, SweepHoldsEveryCluster) {
    int checked = 0;
    for (std::uint32_t sectorSize : {512u, 2048u, 4096u}) {
        const std::uint64_t perMiB = (1u << 20) / sectorSize;
        // Small volumes in fine steps, then ever coarser steps up to 4 GiB.
        std::vector<std::uint64_t> sizes;
        for (std::uint64_t n = 4000; n < 34000; n += 17)
            sizes.push_back(n);
        for (std::uint64_t n = 34000; n < 4096 * perMiB; n += n / 37 + 13)
            sizes.push_back(n);
        for (std::uint64_t n : sizes)
            for (std::uint8_t preference : {0, 1, 2}) {
                // The preference counts only between 256 MiB and 2 GiB.
                if (preference && (n * sectorSize <= 0x0FFFFFFFu || n * sectorSize > 0x80000000u))
                    continue;
                ASSERT_TRUE(FatHoldsEveryCluster({n, sectorSize, preference}));
                ++checked;
            }
    }
    EXPECT_GT(checked, 5000);
}

// FAT32 numbers at most 0x0FFFFFF5 clusters. Volumes of large sectors that
// would need more even with 32 KiB clusters are refused; up to the limit
// they are laid out.
TEST(SDiskFatSize, Fat32ClusterLimit) {
    struct Case {
        std::uint64_t sectors;
        std::uint32_t sectorSize;
        int error;
    } cases[] = {
        {0x80000000ull, 4096, 0},     // 8 TiB: 32 KiB clusters stay under the limit
        {0x90000000ull, 4096, -34},   // 9 TiB
        {0xFFFFFFFFull, 4096, -34},   // the largest partition of 4 KiB sectors
        {0x10000000ull, 32768, 0},    // 8 TiB of 32 KiB sectors
        {0x12000000ull, 32768, -34},  // 9 TiB
        {0x20000000ull, 16384, 0},    // 8 TiB of 16 KiB sectors, 2-sector clusters
        {0x24000000ull, 16384, -34},  // 9 TiB
        {0xFFFFFFFFull, 512, 0},      // 2 TiB of 512-byte sectors is always fine
    };
    for (const Case& c : cases) {
        CKvSDisk disk(c.sectors, c.sectorSize, "HVXCAM", 6, 0);
        EXPECT_EQ(disk.GetLastError(), c.error) << c.sectors << " x " << c.sectorSize;
        if (c.error == 0) {
            EXPECT_LE(disk.DataClusters(), 0x0FFFFFF5u) << c.sectors << " x " << c.sectorSize;
            EXPECT_TRUE(FatHoldsEveryCluster({c.sectors, c.sectorSize, 0}));
        }
    }
}

// Where the partition's size goes in a FAT16 boot sector: the 16-bit field
// while it fits, the 32-bit one from 65,536 sectors on. No drive size gives
// D = 65,535 or 65,536 exactly (D = S x (C x H - 1) with S even), so the
// nearest sizes on either side stand in.
TEST(SDiskBootSector, Fat16SizeFieldFollowsThe16BitBoundary) {
    struct Case {
        std::uint64_t sectors;
        std::uint32_t d;
    } cases[] = {{65596, 65534}, {65598, 65540}};
    for (const Case& c : cases) {
        CKvSDisk disk(c.sectors, 512, "A", 1, 0);
        ASSERT_EQ(disk.GetLastError(), 0);
        ASSERT_EQ(disk.FatType(), CKvSDisk::kFat16);
        ASSERT_EQ(disk.PartitionSectors(), c.d);
        const KvSector512& b = disk.BootSector();
        EXPECT_EQ(le16(b, 19), c.d <= 0xFFFF ? c.d : 0) << c.sectors;
        EXPECT_EQ(le32(b, 32), c.d <= 0xFFFF ? 0 : c.d) << c.sectors;
    }
}

struct Field {
    std::size_t offset;
    std::size_t size;
    std::uint32_t value;
};

void ExpectFields(const KvSector512& s, std::initializer_list<Field> fields) {
    for (const Field& f : fields) {
        std::uint32_t got = f.size == 1 ? s[f.offset] : f.size == 2 ? le16(s, f.offset) : le32(s, f.offset);
        EXPECT_EQ(got, f.value) << "offset " << f.offset;
    }
}

void ExpectText(const KvSector512& s, std::size_t offset, const char* text) {
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s[offset]), std::strlen(text)), text) << "offset " << offset;
}

TEST(SDiskBootSector, Fat16Fields) {
    CKvSDisk disk(2097152, 512, "HVXCAM", 6, 0);
    const KvSector512& b = disk.BootSector();
    ExpectFields(b, {{0, 1, 0xEB}, {1, 1, 0x3E}, {2, 1, 0x90}, {11, 2, 512}, {13, 1, 64}, {14, 2, 1}, {16, 1, 2},
                     {17, 2, 1024}, {19, 2, 0}, {21, 1, 0xF8}, {22, 2, 128}, {24, 2, 32}, {26, 2, 256}, {28, 4, 32},
                     {32, 4, 2097120}, {36, 1, 0x80}, {38, 1, 0x29}, {39, 4, 0}, {510, 1, 0x55}, {511, 1, 0xAA}});
    ExpectText(b, 3, "MSWIN4.1");
    ExpectText(b, 43, "HVXCAM     ");
    ExpectText(b, 54, "FAT16   ");
    // Nothing past the FAT16 fields but the signature.
    for (std::size_t i = 62; i < 510; ++i)
        ASSERT_EQ(b[i], 0) << i;
}

TEST(SDiskBootSector, Fat32FieldsAndFsInfo) {
    CKvSDisk disk(8388608, 512, "HVXCAM", 6, 0);
    const KvSector512& b = disk.BootSector();
    ExpectFields(b, {{11, 2, 512}, {13, 1, 64}, {14, 2, 32}, {16, 1, 2}, {17, 2, 0}, {19, 2, 0}, {21, 1, 0xF8},
                     {22, 2, 0}, {24, 2, 32}, {26, 2, 256}, {28, 4, 32}, {32, 4, 8388576}, {36, 4, 1024},
                     {40, 2, 0}, {42, 2, 0}, {44, 4, 2}, {48, 2, 1}, {50, 2, 6}, {64, 1, 0x80}, {66, 1, 0x29},
                     {67, 4, 0}, {510, 2, 0xAA55}});
    ExpectText(b, 71, "HVXCAM     ");
    ExpectText(b, 82, "FAT32   ");

    const KvSector512& fs = disk.FsInfoSector();
    ExpectText(fs, 0, "RRaA");
    ExpectText(fs, 484, "rrAa");
    ExpectFields(fs, {{488, 4, 0xFFFFFFFF}, {492, 4, 0xFFFFFFFF}, {508, 4, 0xAA550000}});
    KvSector512 spare{};
    spare[510] = 0x55;
    spare[511] = 0xAA;
    EXPECT_EQ(disk.SpareSector(), spare);
}

// The label entry is the root's first entry; the boot sector carries the
// same eleven bytes, and a blank label means no label at all.
TEST(SDiskBootSector, LabelEntryAndBootLabel) {
    struct Case {
        const char* label;
        std::size_t length;
        const char* entryName;  // nullptr: no entry
        const char* bootLabel;
    } cases[] = {
        {"HVXCAM", 6, "HVXCAM     ", "HVXCAM     "},
        {"ABCDEFGH", 8, "ABCDEFGH   ", "ABCDEFGH   "},
        {"ABCDEFGHIJKLMN", 14, "ABCDEFGHIJK", "ABCDEFGHIJK"},
        {"HVXCAM", 3, "HVX        ", "HVX        "},
        {"", 0, nullptr, "NO NAME    "},
        {"   ", 3, nullptr, "NO NAME    "},
        {nullptr, 5, nullptr, "NO NAME    "},
    };
    for (const Case& c : cases) {
        CKvSDisk disk(8000, 512, c.label, c.length, 0);
        ASSERT_EQ(disk.GetLastError(), 0);
        auto entry = disk.LabelEntry();
        ASSERT_EQ(entry.size(), 32u);
        if (c.entryName) {
            EXPECT_EQ(std::string(entry.begin(), entry.begin() + 11), c.entryName);
            EXPECT_EQ(entry[11], 0x08);
        }
        for (std::size_t i = c.entryName ? 12 : 0; i < entry.size(); ++i)
            EXPECT_EQ(entry[i], 0) << c.length << " byte " << i;
        ExpectText(disk.BootSector(), 43, c.bootLabel);
    }
}

struct MbrCase {
    const char* name;
    std::uint64_t sectors;
    std::uint32_t sectorSize;
    std::uint8_t startChs[3], type, endChs[3];
    std::uint32_t start, count;
};

void PrintTo(const MbrCase& c, std::ostream* os) { *os << c.name; }

const MbrCase kMbrs[] = {
    // Start CHS of sector S + 1 = 33: cylinder 0, head 1, sector 1. End of
    // sector U: cylinder 255, head 255, sector 32.
    {"1GiB", 2097152, 512, {1, 1, 0}, 0x06, {255, 32, 255}, 32, 2097120},
    // Cylinder 1023: its bits 8-9 go to the top of the sector byte.
    {"4GiB", 8388608, 512, {1, 1, 0}, 0x0B, {255, 0xE0, 0xFF}, 32, 8388576},
    {"8000_sectors", 8000, 512, {1, 1, 0}, 0x06, {159, 50, 0}, 50, 7950},
    // Beyond the CHS range the end is clamped to cylinder 1022.
    {"32GiB", 67108864, 512, {1, 1, 0}, 0x0B, {254, 0xFF, 0xFE}, 63, 67108801},
    // With larger sectors the start is computed from sector S itself.
    {"2048_byte_sectors", 1048576, 2048, {0, 32, 0}, 0x0B, {255, 0x20, 127}, 32, 1048544},
};

class SDiskMbr : public ::testing::TestWithParam<MbrCase> {};

TEST_P(SDiskMbr, PartitionEntry) {
    const MbrCase& c = GetParam();
    CKvSDisk disk(c.sectors, c.sectorSize, "X", 1, 0);
    ASSERT_EQ(disk.GetLastError(), 0);
    const KvSector512& m = disk.Mbr();
    EXPECT_EQ(m[446], 0x80);
    EXPECT_EQ(m[447], c.startChs[0]);
    EXPECT_EQ(m[448], c.startChs[1]);
    EXPECT_EQ(m[449], c.startChs[2]);
    EXPECT_EQ(m[450], c.type);
    EXPECT_EQ(m[451], c.endChs[0]);
    EXPECT_EQ(m[452], c.endChs[1]);
    EXPECT_EQ(m[453], c.endChs[2]);
    EXPECT_EQ(le32(m, 454), c.start);
    EXPECT_EQ(le32(m, 458), c.count);
    for (std::size_t i = 462; i < 510; ++i)
        ASSERT_EQ(m[i], 0) << "other partition entries are empty, byte " << i;
    EXPECT_EQ(le16(m, 510), 0xAA55u);
    // Same boot code in every MBR.
    EXPECT_EQ(std::memcmp(m.data(), CKvSDisk(8000, 512, "", 0, 0).Mbr().data(), 48), 0);
}

INSTANTIATE_TEST_SUITE_P(Drives, SDiskMbr, ::testing::ValuesIn(kMbrs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SDiskChs, SectorsOutsideTheGeometryFail) {
    CKvSDisk disk(8000, 512, "X", 1, 0);  // 1 x 160 x 50
    std::array<std::uint8_t, 3> chs{};
    EXPECT_EQ(disk.ChsOf(8000, chs), 0);
    EXPECT_EQ(chs, (std::array<std::uint8_t, 3>{159, 50, 0}));
    EXPECT_EQ(disk.ChsOf(8001, chs), -34);
    EXPECT_EQ(disk.ChsOf(0, chs), -34);
    EXPECT_EQ(disk.ChsOf(16450561, chs), 0);
    EXPECT_EQ(chs, (std::array<std::uint8_t, 3>{254, 0xFF, 0xFE}));
}

// The runs cover the hidden track and the volume's system area without gaps
// or overlaps, in the order the formatter writes them.
TEST(SDiskRuns, CoverDiskAndVolumeAreasInOrder) {
    for (std::uint64_t sectors : {std::uint64_t{2097152}, std::uint64_t{8388608}}) {
        CKvSDisk disk(sectors, 512, "HVXCAM", 6, 0);
        auto diskRuns = disk.DiskRuns();
        ASSERT_EQ(diskRuns.size(), 2u);
        EXPECT_EQ(diskRuns[0].first, 0u);
        EXPECT_EQ(diskRuns[0].count, 1u);
        EXPECT_EQ(diskRuns[0].progressCode, 53);
        EXPECT_EQ(diskRuns[1].first, 1u);
        EXPECT_EQ(diskRuns[1].count, disk.SectorsPerTrack() - 1u);
        EXPECT_TRUE(diskRuns[1].head.empty());

        std::uint64_t p = 1;
        int fatCopies = 0;
        for (const KvSectorRun& run : disk.VolumeRuns()) {
            EXPECT_EQ(run.first, p);
            EXPECT_LE(run.head.size(), run.count * 512);
            p += run.count;
            if (run.progressCode == 56) {
                ++fatCopies;
                EXPECT_EQ(run.fatCopy, fatCopies);
                EXPECT_EQ(run.count, disk.FatSize());
                EXPECT_TRUE(std::equal(run.head.begin(), run.head.end(), disk.FatStartEntries().begin(),
                                       disk.FatStartEntries().end()));
            }
        }
        EXPECT_EQ(fatCopies, 2);
        EXPECT_EQ(p, disk.ReservedSectors() + 2ull * disk.FatSize() + disk.RootCount());
    }
}

TEST(SDiskRuns, Fat32ReservedAreaHoldsBackupSectors) {
    CKvSDisk disk(8388608, 512, "HVXCAM", 6, 0);
    const std::uint8_t* at[32] = {};
    for (const KvSectorRun& run : disk.VolumeRuns())
        if (run.first < 32 && !run.head.empty())
            at[run.first] = run.head.data();
    EXPECT_EQ(at[1], disk.FsInfoSector().data());
    EXPECT_EQ(at[2], disk.SpareSector().data());
    EXPECT_EQ(at[6], disk.BootSector().data());
    EXPECT_EQ(at[7], disk.FsInfoSector().data());
    EXPECT_EQ(at[8], disk.SpareSector().data());
    for (int i : {3, 4, 5, 9, 31})
        EXPECT_EQ(at[i], nullptr) << i;
}

}  // namespace
}  // namespace hvx::updater
