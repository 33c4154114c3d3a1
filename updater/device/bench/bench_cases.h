#pragma once
// The timed work of the benchmark, each run in a process of its own: the
// format of a data drive, the write and verification of firmware images,
// and the same player set up with no work done (the memory floor).

#include "updater/device/bench/bench_player.h"
#include "updater/device/bench/counting_raw_disks.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace hvx::updater::bench {

struct CaseFigures {
    int result = 0;       // 0, or the updater's error code of the step that failed
    std::string failure;  // what failed, when something did
    double wallMs = 0;    // the timed work alone, without making the player
    double cpuMs = 0;     // processor time of the timed work, every thread (the whole update only)
    TransportCounts counts;
    // Time by progress operation text (the whole update only).
    std::map<std::string, double> phaseMs;
};

// Formats a data drive of `driveBytes` (the player's only drive) with the
// file-system preference given; with `format` false only the player is made
// and its volume opened and locked.
CaseFigures RunFormatCase(const std::filesystem::path& parent, std::uint64_t driveBytes, std::uint8_t preference,
                          bool format);

// Writes `images` firmware files of `imageBytes` each to system drives of
// their own (loading each from its file first, as the update does) and
// verifies each by reading it back.
CaseFigures RunFirmwareCase(const std::filesystem::path& parent, std::size_t imageBytes, int images);

// A firmware file of `size` bytes with a binary header, dated an hour back;
// content varies by sector.
bool WriteFirmwareFile(const std::string& name, std::size_t size, unsigned seed);
// Writes `images` such files (fw1.sb...) into the current folder and adds
// each as a system drive of `systemBytes` (tags 0x50, 0x60, 0x70) to the
// player's drives and the drive table. Empty, or what failed.
std::string AddFirmwareImages(int images, std::size_t imageBytes, std::uint64_t systemBytes,
                              std::vector<BenchDrive>& drives, std::vector<std::string>& table);

// A whole update through the update road on a player in updater mode whose
// media holds `mediaBytes`: `images` firmware images of `imageBytes`, full
// media erase, allocation, format of the data area, the 1 MiB settings and
// Janus drives saved before and written back after, the HDS steps. The
// player is updated once untimed first, so the timed update finds a
// formatted data volume, as in the field.
CaseFigures RunUpdateCase(const std::filesystem::path& parent, std::uint64_t mediaBytes, std::size_t imageBytes,
                          int images);

}  // namespace hvx::updater::bench
