#pragma once
// The timed work of the benchmark, each run in a process of its own: the
// format of a data drive, the write and verification of firmware images,
// and the same player set up with no work done (the memory floor).

#include "updater/device/bench/counting_raw_disks.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace hvx::updater::bench {

struct CaseFigures {
    int result = 0;       // 0, or the updater's error code of the step that failed
    std::string failure;  // what failed, when something did
    double wallMs = 0;    // the timed work alone, without making the player
    TransportCounts counts;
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

}  // namespace hvx::updater::bench
