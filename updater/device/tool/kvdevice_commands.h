#pragma once
// The commands of kvdevice, each over one CKvUsbMscDev.

#include <optional>
#include <string>

namespace hvx::kvdevice {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
// Interrupted by the user (Ctrl+C), as the shells report a SIGINT.
inline constexpr int kExitInterrupted = 130;
// How long update and prepare wait for a player to be ready, by default.
inline constexpr int kDefaultTimeoutSeconds = 300;

struct Options {
    std::string command;
    bool json = false;
    bool verbose = false;
    std::optional<int> mode;  // 0 hostlink, 1 updater
    std::optional<std::string> folder;
    std::optional<int> fileSystem;  // 1 FAT16, 2 FAT32
    std::optional<std::string> label;
    std::optional<char> drive;          // --drive X
    std::optional<std::string> serial;  // --serial S, compacted hex
    // update
    bool formatData = false;      // --format
    bool eraseMedia = false;      // --erase-media
    bool defaultAnswers = false;  // --default
    bool yes = false;             // --yes
    bool dropUnreadable = false;  // --drop-unreadable
    bool all = false;             // --all
    std::optional<std::string> log;  // --log FILE (--all: a folder), absolute
    // update, prepare: seconds a search may wait for the player (--timeout)
    int timeoutSeconds = kDefaultTimeoutSeconds;
    bool timeoutGiven = false;
    // restore
    std::optional<std::string> image;  // settings.bin or janus.bin
};

bool IsCommand(const std::string& name);
// Runs the command; prints its report and any error. The exit status.
int Run(const Options& options);

}  // namespace hvx::kvdevice
