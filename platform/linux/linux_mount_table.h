#pragma once
// The mount table in the /proc/self/mounts format: one mount per line, source
// and mount point first, with space, tab, newline and backslash written as
// octal escapes (\040, \011, \012, \134).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace hvx::platform::linux_mounts {

struct MountEntry {
    std::string source;
    std::filesystem::path mount_point;
};

// Replaces every backslash followed by three octal digits with that byte;
// any other backslash stays as it is.
std::string decode_field(std::string_view field);

// Entries in table order; lines with fewer than two fields are skipped.
std::vector<MountEntry> parse_mount_table(std::string_view text);

// Reads and parses the file; an unreadable file gives no entries.
std::vector<MountEntry> read_mount_table(const std::filesystem::path& file);

}  // namespace hvx::platform::linux_mounts
