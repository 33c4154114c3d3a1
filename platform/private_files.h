#pragma once
// Folders and files that only this user can change. A program running as
// root keeps what it must not lose (a player's images) in a user's folders,
// where another local user must never be able to send a write or a read
// elsewhere with a link, or hand in content of their own: every folder on
// the way must be a folder owned by this user (or root) that nobody else can
// write, as ssh asks of the folders of its keys, and every file is created
// new and opened without following a link.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hvx::platform {

// Checks `folder` and every folder above it: each is a folder (a link only
// above `own`, the first folder this program makes for itself), owned by
// this user or root, and writable by nobody else (a folder above `own` may
// be when it is sticky, as /tmp is). Missing folders are made (mode 0700);
// from `own` down to `folder` none may be a link. False, with
// `why` naming the folder and what is wrong, when one fails.
bool make_private_folder(const std::filesystem::path& own, const std::filesystem::path& folder, std::string& why);

// Writes `bytes` as a new file `file` (mode 0600) in a private folder: a
// file or link of that name is removed first (a link itself, never what it
// points to), and the new one is created exclusively, without following a
// link, and flushed to the disk.
bool write_private_file(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes,
                        std::string& why);

// Reads `file`: a regular file (not a link), owned by this user or root and
// writable by nobody else. At most `most` bytes; a larger file fails.
bool read_private_file(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes, std::string& why,
                       std::uint64_t most = std::uint64_t{1} << 32);

}  // namespace hvx::platform
