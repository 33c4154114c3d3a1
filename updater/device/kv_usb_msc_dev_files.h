#pragma once
// File work of the mass-storage device on mounted volumes and in the current
// directory: the "*.hds" files kept across a re-allocation and the content
// tree of the second data drive. Only regular files are copied; links are
// never followed, so a volume's content cannot send a copy elsewhere. Names
// come from directory listings, one path component each.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "updater/device/kv_kept_images.h"

namespace hvx::updater {

// Whether `name` ends in ".hds", in any case.
bool KvIsHdsFile(const std::filesystem::path& name);
// Whether two file names are the same in any case (of ASCII letters), as a
// FAT volume compares them.
bool KvSameNameIgnoringCase(const std::string& a, const std::string& b);

// A file name of the player (UTF-8) as a path, and a path's file name as
// UTF-8: names are kept whole on every system, never folded to its code page.
std::filesystem::path KvPathOfName(const std::string& name);
std::string KvNameOf(const std::filesystem::path& path);

// A player's file name fit for a log or a terminal: control characters
// (C0, DEL, C1) and bytes that are not UTF-8 are shown as \xHH.
std::string KvPrintableName(const std::string& name);
// The same for a text of several lines: its line breaks stay.
std::string KvPrintableText(const std::string& text);

// Whether a player's file name can be kept on the PC and written back to the
// player unchanged: a FAT long name (no control characters, none of
// " * / : < > ? \ |, no trailing dot or space), UTF-8 without a replaced
// character, and not a device name (CON, NUL, COM1 ...) that Windows would
// open in place of a file. `why` says what is wrong.
bool KvKeepableName(const std::string& name, std::string& why);

// Whether two files hold the same bytes; false when either cannot be read.
bool KvSameFileContent(const std::filesystem::path& a, const std::filesystem::path& b);

// Copies the "*.hds" regular files of folder `from` into folder `to`
// (replacing files of the same name), each read back and compared. 0, or -13
// when a file cannot be listed, copied or read back equal. With `unkept`, a
// file that cannot be read or whose name cannot be kept is noted there and
// the copy goes on with the others.
int KvCopyHdsFiles(const std::filesystem::path& from, const std::filesystem::path& to,
                   std::vector<KvUnkeptFile>* unkept = nullptr);

// Copies file `from` as a new file `to` of a private folder (created new,
// never through a link, flushed) and reads it back. 0 or -13.
int KvCopyToPrivateFile(const std::filesystem::path& from, const std::filesystem::path& to);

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
