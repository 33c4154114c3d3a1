// Files written into and read from FAT volumes through their sectors: on
// volumes laid out by this formatter and by mkfs.fat, FAT16 and FAT32, with
// short and long names, several clusters, folders and replaced files. What
// is written must read back the same through mtools and leave fsck.fat
// nothing to repair.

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

// Sector I/O over an image file.
KvFatVolume VolumeOn(const std::string& image, std::uint32_t sectorSize) {
    auto io = [image, sectorSize](bool write) {
        return [image, sectorSize, write](std::uint64_t first, std::uint32_t count, std::uint8_t* bytes) {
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
};

void PrintTo(const VolumeCase& c, std::ostream* os) { *os << c.name; }

const VolumeCase kVolumes[] = {
    {"fat16_of_this_formatter", 8000, 512, false, 16},
    {"fat16_2048_byte_sectors", 131072, 2048, false, 16},
    {"fat32_of_this_formatter", 8388608, 512, false, 32},
    {"fat16_of_mkfs", 65536, 512, true, 16},
    {"fat32_of_mkfs", 1048576, 512, true, 32},
};

class FatVolumeFiles : public ::testing::TestWithParam<VolumeCase> {
protected:
    std::string MakeImage(const VolumeCase& c) {
        const std::string image = scratch.File("volume.img");
        if (c.byMkfs) {
            std::string mkfs = FindTool("mkfs.fat");
            if (mkfs.empty())
                return {};
            ToolResult made = RunTool(ShellQuote(mkfs) + " -C -F " + std::to_string(c.fatBits) + " -n HVXCAM " +
                                      ShellQuote(image) + " " + std::to_string(c.sectors * c.sectorSize / 1024));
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
    KvFatVolume fat = VolumeOn(image, c.sectorSize);
    ASSERT_EQ(fat.Open(c.sectorSize, c.sectors), 0);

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
    EXPECT_EQ(names, (std::vector<std::string>{"Long Name Settings.hds", "a.hds", "empty.hds", "recover",
                                               "settings.hds"}));
    for (const auto& e : entries) {
        if (e.folder)
            continue;
        Bytes back;
        ASSERT_EQ(fat.ReadFile(e, back), 0) << e.name;
        const Bytes& expected = e.name == "a.hds" ? replaced
                                : e.name == "settings.hds" ? files[1].bytes
                                : e.name == "empty.hds" ? files[3].bytes
                                                        : files[2].bytes;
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
             {"::/recover/Deeper Folder/a file with a rather long name, over 26 characters.bin", files[5].bytes},
             {"::/RECOVER/playlist.txt", files[4].bytes}}) {
        ToolResult out = RunTool("MTOOLSRC=/dev/null " + ShellQuote(mtype) + " -i " + ShellQuote(image) + " " +
                                 ShellQuote(path) + " 2>/dev/null");
        EXPECT_EQ(out.exitCode, 0) << path;
        EXPECT_TRUE(out.output == std::string(bytes.begin(), bytes.end())) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Volumes, FatVolumeFiles, ::testing::ValuesIn(kVolumes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FatVolume, RefusesWhatIsNotFat16Or32) {
    ScratchDir scratch;
    const std::string image = scratch.File("blank.img");
    {
        std::ofstream(image, std::ios::binary | std::ios::trunc).flush();
        std::filesystem::resize_file(image, 4 << 20);
    }
    KvFatVolume blank = VolumeOn(image, 512);
    EXPECT_EQ(blank.Open(512, 8192), -39);
    // A FAT12 volume (mkfs.fat picks FAT12 for 1 MiB), where there is mkfs.fat.
    if (CheckersOnThisSystem()) {
        const std::string small = scratch.File("fat12.img");
        const std::string mkfs = FindTool("mkfs.fat");
        ASSERT_FALSE(mkfs.empty());
        ASSERT_EQ(RunTool(ShellQuote(mkfs) + " -C " + ShellQuote(small) + " 1024").exitCode, 0);
        KvFatVolume fat12 = VolumeOn(small, 512);
        EXPECT_EQ(fat12.Open(512, 2048), -39);
    }
    // The sector size the boot sector states must be the volume's.
    CKvSDisk disk(8000, 512, "HVXCAM", 6, 0);
    const std::string fat16 = scratch.File("fat16.img");
    WriteVolumeImage(disk, fat16);
    KvFatVolume wrongSize = VolumeOn(fat16, 2048);
    EXPECT_EQ(wrongSize.Open(2048, 2000), -39);
    // A boot sector that claims more sectors than the device holds.
    KvFatVolume fits = VolumeOn(fat16, 512);
    EXPECT_EQ(fits.Open(512, 8000), 0);
    KvFatVolume larger = VolumeOn(fat16, 512);
    EXPECT_EQ(larger.Open(512, 7000), -39);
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
