#pragma once
// Test helpers: sparse disk and volume image files laid out from a CKvSDisk,
// and the system's FAT checkers (fsck.fat from dosfstools, mdir from mtools)
// run over them.

#include "updater/device/kv_sdisk.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

namespace hvx::updater::testing {

struct ToolResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

inline std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline ToolResult RunTool(const std::string& command) {
    ToolResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), got);
    int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The checker's full path (sbin folders are not on every PATH), or "".
inline std::string FindTool(const std::string& name) {
    for (const char* dir : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
        std::filesystem::path p = std::filesystem::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0)
            return p.string();
    }
    return {};
}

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
        std::string pattern = (std::filesystem::temp_directory_path() / "hvx-fat-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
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

// Writes the bytes the runs hold (their zero rest stays a hole) into `fd`,
// `baseSector` sectors into the file.
inline void WriteRunHeads(int fd, const std::vector<KvSectorRun>& runs, std::uint32_t sectorSize,
                          std::uint64_t baseSector) {
    for (const KvSectorRun& run : runs) {
        if (run.head.empty())
            continue;
        off_t at = static_cast<off_t>((baseSector + run.first) * sectorSize);
        ASSERT_EQ(::pwrite(fd, run.head.data(), run.head.size(), at), static_cast<ssize_t>(run.head.size()));
    }
}

// The volume alone: D sectors, boot sector at 0.
inline void WriteVolumeImage(const CKvSDisk& disk, const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    const std::uint32_t ss = disk.SectorSize();
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(std::uint64_t{disk.PartitionSectors()} * ss)), 0);
    WriteRunHeads(fd, {{0, 1, disk.BootSector(), 55, 0}}, ss, 0);
    WriteRunHeads(fd, disk.VolumeRuns(), ss, 0);
    ::close(fd);
}

// The whole disk: N sectors, MBR at 0, the volume from sector S.
inline void WriteDiskImage(const CKvSDisk& disk, const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    const std::uint32_t ss = disk.SectorSize();
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(disk.TotalSectors() * ss)), 0);
    WriteRunHeads(fd, disk.DiskRuns(), ss, 0);
    const std::uint64_t s = disk.SectorsPerTrack();
    WriteRunHeads(fd, {{0, 1, disk.BootSector(), 55, 0}}, ss, s);
    WriteRunHeads(fd, disk.VolumeRuns(), ss, s);
    ::close(fd);
}

// Both checkers accept the volume in `volumeImage` (fsck.fat without a
// warning, mdir showing the label and an empty root) with the given FAT width.
inline void ExpectCheckersAccept(const std::string& volumeImage, std::uint64_t offsetBytes,
                                 const std::string& label, int fatBits) {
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
