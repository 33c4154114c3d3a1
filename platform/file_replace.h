#pragma once
// Small files replaced whole: each backend defines these with the system's
// own calls, so a reader sees the old content or the new, never a part, and
// the new content is on the disk before it replaces the old.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace hvx::platform {

// Writes `bytes` to a temporary file beside `target`, flushes it to the disk
// and renames it over `target`. False, with no temporary file left, when any
// step fails.
bool replace_file_atomically(const std::filesystem::path& target, const std::vector<std::uint8_t>& bytes);

// Pushes what was written to `path` to the disk: a closed file's content, or
// a folder's entries (a rename into it). False when that cannot be done;
// systems whose folders need no flushing answer true for a folder.
bool flush_to_disk(const std::filesystem::path& path);

// Whether this process may create and replace files in `folder`.
bool folder_is_writable(const std::filesystem::path& folder);

}  // namespace hvx::platform
