// Files written into and read from FAT volumes through their sectors: on
// volumes laid out by this formatter and by mkfs.fat, FAT12, FAT16 and
// FAT32, on drives whose sector size is the volume's or another, with short,
// long and non-ASCII names, several clusters, folders and replaced files.
// What is written must read back the same through mtools and leave fsck.fat
// nothing to repair. Damaged chains cost only the file they belong to, and
// a read never goes past the file's size.

#include "updater/device/kv_fat_volume.h"
#include "updater/device/tests/sdisk_image_tools.h"

#include <gtest/gtest.h>

#include <fstream>

namespace hvx::updater::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Content(std::size_t size, unsigned seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>(i * 31 + seed + i / 4093);
    return b;
}

// Sector I/O over an image file; `bytesRead` counts what was read.
KvFatVolume VolumeOn(const std::string& image, std::uint32_t sectorSize, std::uint64_t* bytesRead = nullptr) {
    auto io = [image, sectorSize, bytesRead](bool write) {
        return [image, sectorSize, write, bytesRead](std::uint64_t first, std::uint32_t count, std::uint8_t* bytes) {
            std::fstream file(image, std::ios::binary | std::ios::in | std::ios::out);
            if (!file)
                return -36;
            const std::size_t size = std::size_t{count} * sectorSize;
            const auto at = static_cast<std::streamoff>(first * sectorSize);
            auto* data = reinterpret_cast<char*>(bytes);
            if (write) {
                file.seekp(at);
                file.write(data, static_cast<std::streamsize>(size));
                file.flush();
                return file.good() ? 0 : -37;
            }
            file.seekg(at);
            file.read(data, static_cast<std::streamsize>(size));
            if (bytesRead)
                *bytesRead += size;
            return file.gcount() == static_cast<std::streamsize>(size) ? 0 : -36;
        };
    };
    return KvFatVolume(io(false), io(true));
}

struct VolumeCase {
    const char* name;
    std::uint64_t sectors;
    std::uint32_t sectorSize;
    bool byMkfs;  // else laid out by CKvSDisk
    int fatBits;
    std::uint32_t driveSectorSize = 0;  // the drive's, when not the volume's
};

void PrintTo(const VolumeCase& c, std::ostream* os) { *os << c.name; }

const VolumeCase kVolumes[] = {
    {"fat16_of_this_formatter", 8000, 512, false, 16},
    {"fat16_2048_byte_sectors", 131072, 2048, false, 16},
    {"fat32_of_this_formatter", 8388608, 512, false, 32},
    {"fat16_of_mkfs", 65536, 512, true, 16},
    {"fat32_of_mkfs", 1048576, 512, true, 32},
    {"fat12_of_mkfs", 4096, 512, true, 12},
    {"fat16_512_byte_sectors_on_a_4096_byte_drive", 65536, 512, true, 16, 4096},
    {"fat16_4096_byte_sectors_on_a_512_byte_drive", 16384, 4096, true, 16, 512},
};

class FatVolumeFiles : public ::testing::TestWithParam<VolumeCase> {
protected:
    std::string MakeImage(const VolumeCase& c) {
        const std::string image = scratch.File("volume.img");
        if (c.byMkfs) {
            std::string mkfs = FindTool("mkfs.fat");
            if (mkfs.empty())
                return {};
            ToolResult made = RunTool(ShellQuote(mkfs) + " -C -F " + std::to_string(c.fatBits) + " -S " +
                                      std::to_string(c.sectorSize) + " -n HVXCAM " + ShellQuote(image) + " " +
                                      std::to_string(c.sectors * c.sectorSize / 1024));
            EXPECT_EQ(made.exitCode, 0) << made.output;
        } else {
            CKvSDisk disk(c.sectors, c.sectorSize, "HVXCAM", 6, 0);
            EXPECT_EQ(disk.GetLastError(), 0);
            WriteVolumeImage(disk, image);
        }
        return image;
    }
    ScratchDir scratch;
};

TEST_P(FatVolumeFiles, WrittenFilesReadBackAndPassTheCheckers) {
    const VolumeCase& c = GetParam();
    if (c.byMkfs && !CheckersOnThisSystem())
        GTEST_SKIP() << "no mkfs.fat on this system";
    const std::string image = MakeImage(c);
    ASSERT_FALSE(image.empty()) << "mkfs.fat is needed (dosfstools)";
    const std::uint32_t drive = c.driveSectorSize ? c.driveSectorSize : c.sectorSize;
    KvFatVolume fat = VolumeOn(image, drive);
    ASSERT_EQ(fat.Open(drive, c.sectors * c.sectorSize / drive), 0);
    EXPECT_EQ(fat.FatBits(), c.fatBits);

    struct File {
        KvFatVolume::Folder* folder;
        const char* name;
        Bytes bytes;
    };
    KvFatVolume::Folder root = KvFatVolume::kRoot, sub = 0, deeper = 0;
    ASSERT_EQ(fat.MakeFolder(root, "recover", sub, 1700000000), 0);
    ASSERT_EQ(fat.MakeFolder(sub, "Deeper Folder", deeper, 1700000000), 0);
    KvFatVolume::Folder again = 0;
    ASSERT_EQ(fat.MakeFolder(root, "recover", again, 1700000000), 0);  // found, not made twice
    EXPECT_EQ(again, sub);
    const File files[] = {
        {&root, "A.HDS", Content(3, 1)},
        {&root, "settings.hds", Content(1000, 2)},
        {&root, "Long Name Settings.hds", Content(70000, 3)},
        {&root, "empty.hds", {}},
        {&root, "caf\xc3\xa9.hds", Content(100, 6)},
        {&root, "cafe\xcc\x80.hds", Content(200, 7)},
        {&root, "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb5.hds", Content(300, 8)},
        {&sub, "PLAYLIST.TXT", Content(5000, 4)},
        {&deeper, "a file with a rather long name, over 26 characters.bin", Content(40000, 5)},
    };
    for (const File& f : files)
        ASSERT_EQ(fat.WriteFile(*f.folder, f.name, f.bytes, 1700000000), 0) << f.name;
    // Replacing a file frees its old clusters.
    const Bytes replaced = Content(600, 9);
    ASSERT_EQ(fat.WriteFile(root, "a.hds", replaced, 1700000000), 0);

    std::vector<KvFatVolume::Entry> entries;
    ASSERT_EQ(fat.List(root, entries), 0);
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.name);
    std::sort(names.begin(), names.end());
    // The replacement keeps the name it was written with.
    // Names beyond ASCII come back whole, each its own file.
    std::vector<std::string> expected{"Long Name Settings.hds", "a.hds", "caf\xc3\xa9.hds", "cafe\xcc\x80.hds",
                                      "empty.hds", "recover", "settings.hds",
                                      "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb5.hds"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    for (const auto& e : entries) {
        if (e.folder)
            continue;
        Bytes back;
        ASSERT_EQ(fat.ReadFile(e, back), 0) << e.name;
        const auto written = std::find_if(std::begin(files), std::end(files),
                                          [&](const File& f) { return f.name == e.name && f.folder == &root; });
        const Bytes& expected = e.name == "a.hds" ? replaced : written->bytes;
        EXPECT_EQ(back, expected) << e.name;
    }

    // The system's tools read the same files and find nothing to repair.
    if (!CheckersOnThisSystem())
        return;
    ToolResult fsck = FsckFat(image);
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
    const std::string mtype = FindTool("mtype");
    ASSERT_FALSE(mtype.empty()) << "mtype is needed (mtools)";
    for (const auto& [path, bytes] : std::vector<std::pair<std::string, Bytes>>{
             {"::/Long Name Settings.hds", files[2].bytes},
             {"::/a.hds", replaced},
             {"::/caf\xc3\xa9.hds", files[4].bytes},
             {"::/recover/Deeper Folder/a file with a rather long name, over 26 characters.bin", files[8].bytes},
             {"::/RECOVER/playlist.txt", files[7].bytes}}) {
        ToolResult out = RunTool("MTOOLSRC=/dev/null " + ShellQuote(mtype) + " -i " + ShellQuote(image) + " " +
                                 ShellQuote(path) + " 2>/dev/null");
        EXPECT_EQ(out.exitCode, 0) << path;
        EXPECT_TRUE(out.output == std::string(bytes.begin(), bytes.end())) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Volumes, FatVolumeFiles, ::testing::ValuesIn(kVolumes),
                         [](const auto& info) { return std::string(info.param.name); });

// -39 is kept for a volume with no FAT file system at all.
TEST(FatVolume, RefusesWhatIsNoFileSystem) {
    ScratchDir scratch;
    const std::string image = scratch.File("blank.img");
    {
        std::ofstream(image, std::ios::binary | std::ios::trunc).flush();
        std::filesystem::resize_file(image, 4 << 20);
    }
    KvFatVolume blank = VolumeOn(image, 512);
    EXPECT_EQ(blank.Open(512, 8192), -39);
    CKvSDisk disk(8000, 512, "HVXCAM", 6, 0);
    const std::string fat16 = scratch.File("fat16.img");
    WriteVolumeImage(disk, fat16);
    // A boot sector that claims more sectors than the device holds.
    KvFatVolume fits = VolumeOn(fat16, 512);
    EXPECT_EQ(fits.Open(512, 8000), 0);
    KvFatVolume larger = VolumeOn(fat16, 512);
    EXPECT_EQ(larger.Open(512, 7000), -39);
}

// The boot sector's numbers of a FAT16 volume image of 512-byte sectors,
// and its FAT entries set directly (every copy).
struct Fat16Image {
    explicit Fat16Image(std::string path) : image(std::move(path)) {
        std::ifstream file(image, std::ios::binary);
        std::uint8_t b[512];
        file.read(reinterpret_cast<char*>(b), sizeof b);
        reserved = b[14] | b[15] << 8;
        fats = b[16];
        const std::uint32_t rootSectors = ((b[17] | b[18] << 8) * 32 + 511) / 512;
        fatSectors = b[22] | b[23] << 8;
        const std::uint32_t total = (b[19] | b[20] << 8) ? (b[19] | b[20] << 8) : b[32] | b[33] << 8 | b[34] << 16;
        clusterBytes = b[13] * 512u;
        clusters = (total - reserved - fats * fatSectors - rootSectors) / b[13];
    }
    void Set(std::uint32_t cluster, std::uint32_t next) const {
        std::fstream file(image, std::ios::binary | std::ios::in | std::ios::out);
        const char bytes[2] = {static_cast<char>(next & 0xFF), static_cast<char>(next >> 8 & 0xFF)};
        for (std::uint32_t copy = 0; copy < fats; ++copy) {
            file.seekp(static_cast<std::streamoff>((reserved + copy * fatSectors) * 512 + cluster * 2));
            file.write(bytes, 2);
        }
    }
    std::string image;
    std::uint32_t reserved = 0, fats = 0, fatSectors = 0, clusterBytes = 0, clusters = 0;
};

// Each way a chain can be damaged costs that file only: the error says how,
// and the file beside it reads whole. A file whose chain runs on past its
// size reads its size, and only the clusters that hold it.
TEST(FatVolume, DamagedChainsCostOnlyTheirFile) {
    enum class Next { End, First, Outside, Free, OnThroughTheVolume };
    struct Case {
        const char* name;
        std::uint32_t at;  // which cluster of A.HDS's chain of three is changed
        Next next;
        const char* problem;  // empty: A.HDS reads whole
    } cases[] = {
        {"chain_shorter_than_the_size", 0, Next::End, "its chain of clusters ends after 1 of 3"},
        {"chain_loops", 1, Next::First, "its chain of clusters runs in a loop"},
        {"chain_leaves_the_volume", 0, Next::Outside, "its chain of clusters leaves the volume (cluster 65520)"},
        {"chain_meets_a_free_cluster", 1, Next::Free, "its chain of clusters runs into a free cluster"},
        {"chain_runs_on_past_the_size", 2, Next::OnThroughTheVolume, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        CKvSDisk disk(65536, 512, "HVXCAM", 6, 0);
        const std::string image = scratch.File("volume.img");
        WriteVolumeImage(disk, image);
        const Fat16Image layout(image);
        const Bytes a = Content(3 * layout.clusterBytes - 100, 1), license = Content(700, 2);
        {
            KvFatVolume fat = VolumeOn(image, 512);
            ASSERT_EQ(fat.Open(512, 65536), 0);
            ASSERT_EQ(fat.WriteFile(KvFatVolume::kRoot, "A.HDS", a, 1700000000), 0);
            ASSERT_EQ(fat.WriteFile(KvFatVolume::kRoot, "LICENSE.HDS", license, 1700000000), 0);
        }
        std::vector<KvFatVolume::Entry> entries;
        {
            KvFatVolume fat = VolumeOn(image, 512);
            ASSERT_EQ(fat.Open(512, 65536), 0);
            ASSERT_EQ(fat.List(KvFatVolume::kRoot, entries), 0);
        }
        ASSERT_EQ(entries.size(), 2u);
        // A's three clusters are consecutive on a fresh volume.
        const std::uint32_t first = entries[0].name == "A.HDS" ? entries[0].cluster : entries[1].cluster;
        const std::uint32_t changed = first + c.at;
        switch (c.next) {
        case Next::End: layout.Set(changed, 0xFFF8); break;
        case Next::First: layout.Set(changed, first); break;
        case Next::Outside: layout.Set(changed, 0xFFF0); break;
        case Next::Free: layout.Set(changed, 0); break;
        case Next::OnThroughTheVolume:
            for (std::uint32_t k = changed; k < layout.clusters + 1; ++k)
                layout.Set(k, k + 1);
            break;
        }
        std::uint64_t bytesRead = 0;
        KvFatVolume damaged = VolumeOn(image, 512, &bytesRead);
        ASSERT_EQ(damaged.Open(512, 65536), 0);
        ASSERT_EQ(damaged.List(KvFatVolume::kRoot, entries), 0);
        for (const auto& e : entries) {
            Bytes back;
            bytesRead = 0;
            const int result = damaged.ReadFile(e, back);
            if (e.name == "LICENSE.HDS") {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(back, license);
            } else if (*c.problem) {
                EXPECT_EQ(result, kErrUnreadableFile);
                EXPECT_NE(damaged.Problem().find(c.problem), std::string::npos) << damaged.Problem();
                EXPECT_TRUE(back.empty());
            } else {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(back, a);
                // Bounded by the size: three clusters read, not the volume.
                EXPECT_EQ(bytesRead, 3u * layout.clusterBytes);
            }
        }
    }
}

TEST(FatVolume, ShortNamesAndTheirLongNameNeed) {
    struct Case {
        const char* name;
        std::vector<std::string> taken;
        const char* shortName;
        bool needsLong;
    } cases[] = {
        {"A.HDS", {}, "A.HDS", false},
        {"SETTINGS.HDS", {}, "SETTINGS.HDS", false},
        {"settings.hds", {}, "SETTIN~1.HDS", true},
        {"Long Name Settings.hds", {"LONGNA~1.HDS"}, "LONGNA~2.HDS", true},
        {"README", {}, "README", false},
        {"archive.tar.gz", {}, "ARCHIV~1.GZ", true},
        {"a+b.txt", {}, "A_B~1.TXT", true},
    };
    for (const Case& c : cases) {
        bool needsLong = false;
        EXPECT_EQ(KvFatShortName(c.name, c.taken, needsLong), c.shortName) << c.name;
        EXPECT_EQ(needsLong, c.needsLong) << c.name;
    }
}

}  // namespace
}  // namespace hvx::updater::testing
