#include "simulator/atomic_file.h"

#include <atomic>
#include <fstream>
#include <unistd.h>

namespace hvx::sim {

std::string write_atomically(const std::filesystem::path& target, const std::string& text) {
    // Process id and a counter keep concurrent writers off each other's temporary file.
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = target;
    temp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return "cannot write " + temp.string();
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return "cannot write " + target.string() + ": " + ec.message();
    }
    return {};
}

}  // namespace hvx::sim
