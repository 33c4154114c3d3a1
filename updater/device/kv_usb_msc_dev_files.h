#pragma once
// File work of the mass-storage device on mounted volumes and in the current
// directory: the "*.hds" files kept across a re-allocation and the content
// tree of the second data drive. Only regular files are copied; links are
// never followed, so a volume's content cannot send a copy elsewhere. Names
// come from directory listings, one path component each.

#include <cstddef>
#include <filesystem>
#include <string>

namespace hvx::updater {

// Whether `name` ends in ".hds", in any case.
bool KvIsHdsFile(const std::filesystem::path& name);
// Whether two file names are the same in any case (of ASCII letters), as a
// FAT volume compares them.
bool KvSameNameIgnoringCase(const std::string& a, const std::string& b);

// Whether two files hold the same bytes; false when either cannot be read.
bool KvSameFileContent(const std::filesystem::path& a, const std::filesystem::path& b);

// Copies the "*.hds" regular files of folder `from` into folder `to`
// (replacing files of the same name), each read back and compared. 0, or -13
// when a file cannot be listed, copied or read back equal.
int KvCopyHdsFiles(const std::filesystem::path& from, const std::filesystem::path& to);

// Deletes the "*.hds" files of `folder` and the folder itself when that
// leaves it empty.
void KvRemoveHdsFolder(const std::filesystem::path& folder);

// Regular files in the tree under `folder` (links not followed); -1 when it
// cannot be listed.
long KvCountTreeFiles(const std::filesystem::path& folder);

// Copies the tree under `from` into `to` (folders created, files replaced);
// `copied` receives the number of files copied. 0, or -13 on a failure.
int KvCopyTree(const std::filesystem::path& from, const std::filesystem::path& to, long& copied);

}  // namespace hvx::updater
