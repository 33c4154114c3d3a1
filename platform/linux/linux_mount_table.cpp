/*
 * Turns mount table text into pairs of source and mount point: the file is read whole, cut into
 * lines, and the first two fields of each line are decoded. Splitting comes before decoding, since
 * a decoded space inside a path would otherwise end its field early. The views point into the
 * caller's text, while the entries own their strings and may outlive it.
 */
#include "platform/linux/linux_mount_table.h"

#include <fstream>
#include <sstream>

namespace hvx::platform::linux_mounts {

namespace {

bool is_octal(char c) { return c >= '0' && c <= '7'; }

// Next whitespace-separated field of `line` starting at `at`.
std::string_view next_field(std::string_view line, std::size_t& at) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t')
        ++at;
    return line.substr(start, at - start);
}

}  // namespace

std::string decode_field(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && is_octal(field[i + 1]) && is_octal(field[i + 2]) &&
            is_octal(field[i + 3])) {
            // \040 gives 0*64 + 4*8 + 0 = 32, a space. \777 gives 511, too large for a byte, so
            // the backslash is kept and the digits follow as plain characters.
            int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            if (value <= 0xFF) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::vector<MountEntry> parse_mount_table(std::string_view text) {
    std::vector<MountEntry> entries;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        // On a last line without a newline, end is npos: substr takes all the rest and text
        // becomes empty, which ends the loop.
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        std::size_t at = 0;
        std::string_view source = next_field(line, at);
        std::string_view mount_point = next_field(line, at);
        if (source.empty() || mount_point.empty())
            continue;
        entries.push_back({decode_field(source), std::filesystem::path(decode_field(mount_point))});
    }
    return entries;
}

std::vector<MountEntry> read_mount_table(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return parse_mount_table(text.str());
}

}  // namespace hvx::platform::linux_mounts
