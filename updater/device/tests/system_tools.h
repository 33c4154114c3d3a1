#pragma once
// The build machine's FAT checkers (fsck.fat from dosfstools, mdir from
// mtools) for the formatter's tests, where the system has them: each system
// has a source of its own (linux_system_tools.cpp, windows_system_tools.cpp).

#include <cstdint>
#include <string>

namespace hvx::updater::testing {

struct ToolResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// Whether this system has the checkers at all. Where it does (Linux) a
// missing checker fails the test; where it does not, the checks are left out.
bool CheckersOnThisSystem();
// The checker's full path (sbin folders are not on every PATH), or "".
std::string FindTool(const std::string& name);
// Runs a command line of the system's shell.
ToolResult RunTool(const std::string& command);
// A command-line word that the shell passes on unchanged.
std::string ShellQuote(const std::string& text);
// `length` bytes of `from` starting at `offset` into the new file `to`,
// leaving holes where `from` has holes.
bool CopyFileRange(const std::string& from, std::uint64_t offset, std::uint64_t length, const std::string& to);

}  // namespace hvx::updater::testing
