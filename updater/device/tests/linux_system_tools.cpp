/*
 * Finds and runs the system's command line tools for the tests, and copies a byte range out of a
 * sparse image. A command is put together from a path given by FindTool and arguments passed
 * through ShellQuote, then RunTool hands it to the shell. No state is kept between calls.
 */
#include "updater/device/tests/system_tools.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace hvx::updater::testing {

bool CheckersOnThisSystem() { return true; }

// Only these folders are searched, in this order, and PATH is not consulted. Empty when none has
// an executable of that name.
std::string FindTool(const std::string& name) {
    for (const char* dir : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
        std::filesystem::path p = std::filesystem::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0)
            return p.string();
    }
    return {};
}

ToolResult RunTool(const std::string& command) {
    ToolResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), got);
    int status = ::pclose(pipe);
    // A command ended by a signal has no exit status and gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Nothing can be escaped inside single quotes, so a quote in the text closes them, adds \' and
// opens them again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool CopyFileRange(const std::string& from, std::uint64_t offset, std::uint64_t length, const std::string& to) {
    int in = ::open(from.c_str(), O_RDONLY);
    int out = ::open(to.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    // The full length is set first, so the ranges skipped below read as zeros.
    bool ok = in >= 0 && out >= 0 && ::ftruncate(out, static_cast<off_t>(length)) == 0;
    std::vector<std::uint8_t> buffer(1 << 20);
    // Only the data between the holes is copied: the images are sparse.
    for (off_t at = ok ? ::lseek(in, static_cast<off_t>(offset), SEEK_DATA) : -1;
         at >= 0 && static_cast<std::uint64_t>(at) < offset + length;) {
        off_t hole = ::lseek(in, at, SEEK_HOLE);
        off_t end = std::min<off_t>(hole, static_cast<off_t>(offset + length));
        for (off_t p = at; p < end;) {
            ssize_t n = ::pread(in, buffer.data(), std::min<off_t>(end - p, buffer.size()), p);
            if (n <= 0)
                break;
            ok = ok && ::pwrite(out, buffer.data(), n, p - static_cast<off_t>(offset)) == n;
            p += n;
        }
        // lseek gives -1 when no data is left, which ends the loop.
        at = ::lseek(in, end, SEEK_DATA);
    }
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
    return ok;
}

}  // namespace hvx::updater::testing
