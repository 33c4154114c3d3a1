#pragma once
// A log file opened for a privileged program: created anew on each run and
// kept from other writers while open. No link is followed and nothing is
// emptied before the path is known to name a plain file of one name.

#include <cstdio>
#include <string>

namespace hvx::platform {

struct LogFileOpen {
    std::FILE* file = nullptr;  // open for binary writing, empty; set when it worked
    std::string refusal;        // what is wrong with the path ("is a symbolic link", ...), when refused
    int os_error = 0;           // the system's error number, when it did not work
};

// Refusals: "is a symbolic link", "is not a regular file", "has other names
// (hard links)". A file another program holds open for writing is not
// emptied: the open fails without a refusal.
LogFileOpen open_log_file(const std::string& path);

}  // namespace hvx::platform
