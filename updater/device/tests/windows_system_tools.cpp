#include "updater/device/tests/system_tools.h"

#include <fstream>
#include <vector>

namespace hvx::updater::testing {

// dosfstools and mtools are programs of the build machine, which a Windows
// test program does not start.
bool CheckersOnThisSystem() { return false; }
std::string FindTool(const std::string&) { return {}; }
ToolResult RunTool(const std::string&) { return {127, "no FAT checkers on this system"}; }
std::string ShellQuote(const std::string& text) { return "\"" + text + "\""; }

bool CopyFileRange(const std::string& from, std::uint64_t offset, std::uint64_t length, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    in.seekg(static_cast<std::streamoff>(offset));
    std::vector<char> buffer(1 << 20);
    for (std::uint64_t left = length; left > 0 && in && out;) {
        const std::size_t n = left < buffer.size() ? static_cast<std::size_t>(left) : buffer.size();
        in.read(buffer.data(), static_cast<std::streamsize>(n));
        out.write(buffer.data(), in.gcount());
        left -= static_cast<std::uint64_t>(in.gcount());
        if (in.gcount() == 0)
            break;
    }
    return bool(out);
}

}  // namespace hvx::updater::testing
