/*
 * Writes reach the target through one replace at the very end, so a failure before it leaves the
 * old file in place and removes the temporary one. Reading and error wording sit beside it.
 */
#include "simulator/atomic_file.h"

#include "simulator/os/sim_file.h"

#include <atomic>
#include <fstream>

namespace hvx::sim {

std::string write_atomically(const std::filesystem::path& target, const std::string& text) {
    // Process id and a counter keep concurrent writers off each other's temporary file.
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = target;
    // += appends to the file name without a separator, which keeps the temporary file in the
    // target's folder: "p1.dev" in process 42 becomes "p1.dev.tmp42-0" on the first call.
    temp += ".tmp" + std::to_string(os::process_id()) + "-" + std::to_string(counter++);
    {
        // Binary: the same bytes on every system, no line-end translation.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return "cannot write " + temp.string();
        }
    }
    if (auto err = os::replace_file(temp, target); !err.empty()) {
        std::error_code ec;
        std::filesystem::remove(temp, ec);
        return "cannot write " + target.string() + ": " + err;
    }
    return {};
}

std::optional<std::string> read_text_file(const std::filesystem::path& file, std::string* error) {
    auto text = os::read_whole_file(file);
    if (!text && error)
        *error = "cannot read " + file.string();
    return text;
}

std::string located_error(const std::filesystem::path& file, int line, const std::string& message) {
    return file.string() + (line ? ":" + std::to_string(line) : std::string()) + ": " + message;
}

}  // namespace hvx::sim
