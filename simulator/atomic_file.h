#pragma once
// Small state files: read whole, and replaced whole so that readers see the
// old or the new text, never a mix.

#include <filesystem>
#include <optional>
#include <string>

namespace hvx::sim {

// Writes a temporary file beside the target and renames it over the target.
// Returns an empty string or the reason.
std::string write_atomically(const std::filesystem::path& target, const std::string& text);

// The whole file, or nothing with "cannot read <file>" in `error`.
std::optional<std::string> read_text_file(const std::filesystem::path& file, std::string* error);

// Tells one version of a small file from the next: a replacement is another
// file, and a write in place changes its size or times.
struct FileStamp {
    unsigned long long device = 0, inode = 0, size = 0;
    long long modified_s = 0, modified_ns = 0, changed_s = 0, changed_ns = 0;
    bool operator==(const FileStamp&) const = default;
};
// Nothing when the file cannot be looked at.
std::optional<FileStamp> file_stamp(const std::filesystem::path& file);

// "<file>:<line>: <message>", the line left out when it is 0.
std::string located_error(const std::filesystem::path& file, int line, const std::string& message);

}  // namespace hvx::sim
