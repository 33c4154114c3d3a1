#pragma once
// hvxcam's command line: one command, its arguments, and the options that
// may appear anywhere (--drive, --json, --timeout, --help, --version).

#include "setup_tool/cli/cli_values.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace hvx::setup::cli {

enum class command_kind { help, version, list, show, set_clock, write_settings, schedule_print, schedule_load, schedule_clear };

// The recorder's clock takes dates in these years (as the setup tool's date page).
inline constexpr int kFirstClockYear = 2010;
inline constexpr int kLastClockYear = 2025;

struct cli_options {
    command_kind command = command_kind::help;
    std::optional<char> drive;
    bool json = false;
    std::chrono::milliseconds timeout{20000};
    // --record: the file the device traffic goes to.
    std::optional<std::string> record;

    // set-clock: the recorder's local time to set, or none for the PC's time.
    std::optional<std::int64_t> local_time;

    // write-settings: the block given inline, or a file to read it from.
    std::optional<settings_bytes> block;
    std::string block_file;

    // schedule load
    std::string schedule_file;
    bool schedule_mode = false;  // schedule load/clear: also set settings byte 9 to 5

    // Not from the command line: what the platform said at start about
    // devices that will be missing (printed already), so that "no recorder
    // found" can point at it.
    std::vector<std::string> environment_warnings;
};

// Usage errors come back as the error text (exit status 2).
parsed<cli_options> parse_arguments(const std::vector<std::string>& args);

extern const char* const kUsageText;
// "hvxcam VERSION", for --version.
std::string version_text();

}  // namespace hvx::setup::cli
