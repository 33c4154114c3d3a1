#pragma once
// Runs a program in a child process and collects what the kernel accounts
// for it: its exit status, its peak resident set (getrusage's ru_maxrss),
// the bytes it passed to read and write calls (/proc/<pid>/io, read while
// the finished child is still a zombie) and its standard output. Each case
// of the benchmark runs this way, so one case's peak cannot hide another's.

#include <cstdint>
#include <string>
#include <vector>

namespace hvx::updater::bench {

struct ChildRun {
    bool started = false;
    int exitCode = -1;        // -1 when it did not exit normally
    long peakRssKib = 0;      // ru_maxrss
    double wallMs = 0;        // from fork to exit
    std::uint64_t readCalls = 0;   // rchar
    std::uint64_t writeCalls = 0;  // wchar
    std::string output;       // standard output; standard error is passed through
};

// `argv[0]` is looked up in PATH, then /usr/sbin and /sbin (where mkfs.fat
// lives). `started` is false when it cannot be found or started.
ChildRun RunChild(const std::vector<std::string>& argv);

// This program's own path, to start one of its cases in a child.
std::string SelfPath();

}  // namespace hvx::updater::bench
