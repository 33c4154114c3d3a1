#pragma once
// Test helpers: sparse disk and volume image files laid out from a CKvSDisk,
// and the system's FAT checkers (fsck.fat from dosfstools, mdir from mtools)
// run over them where the system has them (system_tools.h).

#include "updater/device/kv_sdisk.h"
#include "updater/device/tests/system_tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace hvx::updater::testing {

// Runs the system tool `tool` (dosfstools, mtools, coreutils) with `args`,
// expecting it to succeed; its output.
inline std::string RunChecked(const std::string& tool, const std::string& args) {
    const std::string path = FindTool(tool);
    EXPECT_FALSE(path.empty()) << tool << " is needed (dosfstools, mtools)";
    ToolResult r = RunTool("MTOOLSRC=/dev/null " + ShellQuote(path) + " " + args);
    EXPECT_EQ(r.exitCode, 0) << tool << " " << args << "\n" << r.output;
    return r.output;
}

// fsck.fat in read-only mode, verbose, over a volume image.
inline ToolResult FsckFat(const std::string& volumeImage) {
    std::string tool = FindTool("fsck.fat");
    if (tool.empty())
        return {127, "fsck.fat not installed (dosfstools)"};
    return RunTool(ShellQuote(tool) + " -n -v " + ShellQuote(volumeImage));
}

// mdir of the root of the volume that starts `offsetBytes` into `image`.
inline ToolResult Mdir(const std::string& image, std::uint64_t offsetBytes = 0) {
    std::string tool = FindTool("mdir");
    if (tool.empty())
        return {127, "mdir not installed (mtools)"};
    std::string spec = image + (offsetBytes ? "@@" + std::to_string(offsetBytes) : std::string());
    return RunTool("MTOOLSRC=/dev/null " + ShellQuote(tool) + " -i " + ShellQuote(spec) + " ::");
}

// A folder of its own under the system's temporary folder, removed at the end.
class ScratchDir {
public:
    ScratchDir() {
        // A name nobody else has: create_directory fails on one that exists.
        std::random_device random;
        std::error_code ec;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::filesystem::path p =
                std::filesystem::temp_directory_path(ec) / ("hvx-fat-" + std::to_string(random()));
            if (std::filesystem::create_directory(p, ec))
                path_ = p;
        }
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Writes the bytes the runs hold (their zero rest stays a hole) into `file`,
// `baseSector` sectors into it.
inline void WriteRunHeads(std::fstream& file, const std::vector<KvSectorRun>& runs, std::uint32_t sectorSize,
                          std::uint64_t baseSector) {
    for (const KvSectorRun& run : runs) {
        if (run.head.empty())
            continue;
        file.seekp(static_cast<std::streamoff>((baseSector + run.first) * sectorSize));
        file.write(reinterpret_cast<const char*>(run.head.data()), static_cast<std::streamsize>(run.head.size()));
        ASSERT_TRUE(file.good());
    }
}

// A file of `bytes` bytes, all of them a hole, open for writing.
inline std::fstream SparseFile(const std::string& path, std::uint64_t bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).flush();
    std::error_code ec;
    std::filesystem::resize_file(path, bytes, ec);
    EXPECT_FALSE(ec) << path << ": " << ec.message();
    return std::fstream(path, std::ios::binary | std::ios::in | std::ios::out);
}

// The volume alone: D sectors, boot sector at 0.
inline void WriteVolumeImage(const CKvSDisk& disk, const std::string& path) {
    const std::uint32_t ss = disk.SectorSize();
    std::fstream file = SparseFile(path, std::uint64_t{disk.PartitionSectors()} * ss);
    ASSERT_TRUE(file.is_open()) << path;
    WriteRunHeads(file, {{0, 1, disk.BootSector(), 55, 0}}, ss, 0);
    WriteRunHeads(file, disk.VolumeRuns(), ss, 0);
}

// The whole disk: N sectors, MBR at 0, the volume from sector S.
inline void WriteDiskImage(const CKvSDisk& disk, const std::string& path) {
    const std::uint32_t ss = disk.SectorSize();
    std::fstream file = SparseFile(path, disk.TotalSectors() * ss);
    ASSERT_TRUE(file.is_open()) << path;
    WriteRunHeads(file, disk.DiskRuns(), ss, 0);
    const std::uint64_t s = disk.SectorsPerTrack();
    WriteRunHeads(file, {{0, 1, disk.BootSector(), 55, 0}}, ss, s);
    WriteRunHeads(file, disk.VolumeRuns(), ss, s);
}

// Both checkers accept the volume in `volumeImage` (fsck.fat without a
// warning, mdir showing the label and an empty root) with the given FAT width.
inline void ExpectCheckersAccept(const std::string& volumeImage, std::uint64_t offsetBytes,
                                 const std::string& label, int fatBits) {
    if (!CheckersOnThisSystem())
        return;  // the checks are left out where the system has no checkers
    if (offsetBytes == 0) {
        ToolResult fsck = FsckFat(volumeImage);
        EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
        EXPECT_EQ(fsck.output.find("Warning"), std::string::npos) << fsck.output;
        EXPECT_NE(fsck.output.find(std::to_string(fatBits) + " bit entries"), std::string::npos) << fsck.output;
    }
    ToolResult dir = Mdir(volumeImage, offsetBytes);
    EXPECT_EQ(dir.exitCode, 0) << dir.output;
    std::string expected = label.empty() ? " Volume in drive : has no label" : " Volume in drive : is " + label;
    EXPECT_NE(dir.output.find(expected), std::string::npos) << dir.output;
    EXPECT_NE(dir.output.find("No files"), std::string::npos) << dir.output;
}

}  // namespace hvx::updater::testing
