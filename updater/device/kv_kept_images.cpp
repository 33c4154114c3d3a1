// Kept images: written whole or not at all, and checked before they count.

#include "updater/device/kv_kept_images.h"

#include "platform/file_replace.h"
#include "platform/private_files.h"
#include "platform/user_folders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace hvx::updater {

namespace fs = std::filesystem;

// Without a state folder the result is empty rather than the bare relative name, which would land
// in the current directory. The constructor takes an empty root as "keep nothing".
fs::path KvKeptImages::DefaultRoot() {
    std::string problem;
    const fs::path state = platform::user_state_folder(problem);
    return state.empty() ? fs::path() : state / "hvx-kv-updater";
}

// Serial bytes 0a ff with chip id 0x37 give "chip0037-0aff", and without a chip id "0aff". No
// serial and no chip id give an empty name, for which the constructor sets no folder.
std::string KvKeptImages::PlayerFolderName(const std::vector<std::uint8_t>& serial, std::uint16_t chipId) {
    std::string name;
    if (chipId != 0) {
        char chip[16];
        std::snprintf(chip, sizeof chip, "chip%04x-", chipId);
        name = chip;
    }
    for (std::uint8_t b : serial) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        name += hex;
    }
    return name;
}

// Dropping dots and separators keeps the folder directly under the root: "../a" becomes "a". When
// either part is empty, both paths stay empty, and an empty folder_ is what the other methods test
// before they touch the disk.
KvKeptImages::KvKeptImages(fs::path root, std::string player) {
    std::string clean;
    for (char c : player)
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-')
            clean += c;
    // An empty root keeps nothing: never the current directory.
    if (!root.empty() && !clean.empty()) {
        root_ = root;
        folder_ = root / clean;
    }
}

bool KvKeptImages::Prepare(std::string& why) const {
    if (folder_.empty()) {
        why = "no folder to keep images in (no state folder)";
        return false;
    }
    return platform::make_private_folder(root_, folder_, why);
}

// The player's folder has to pass first, as the inner one is made within it; `why` comes from the
// step that failed.
bool KvKeptImages::PrepareInside(const std::string& name, std::string& why) const {
    return Prepare(why) && platform::make_private_folder(root_, PathOf(name), why);
}

bool KvKeptImages::Has(const std::string& name) const {
    std::error_code ec;
    // symlink_status looks at the entry itself, so a link to a regular file does not count as
    // kept.
    return !folder_.empty() && fs::symlink_status(PathOf(name), ec).type() == fs::file_type::regular;
}

int KvKeptImages::Load(const std::string& name, std::vector<std::uint8_t>& bytes, std::string& why) const {
    bytes.clear();
    if (folder_.empty()) {
        why = "no folder to keep images in (no state folder, or the player has no serial number)";
        return kKeptImageFailed;
    }
    // Never through a link, nor a file another user could have written.
    if (!platform::read_private_file(PathOf(name), bytes, why))
        return kKeptImageFailed;
    return 0;
}

// The steps build on each other: private folder, temporary file, rename, folder flush, read-back.
// Success is reported only after the last one, so a caller may erase the player's copy on 0 and
// must not on any other result.
int KvKeptImages::Keep(const std::string& name, const std::vector<std::uint8_t>& bytes, std::string& why) const {
    if (folder_.empty()) {
        why = "no folder to keep images in (no state folder, or the player has no serial number)";
        return kKeptImageFailed;
    }
    std::error_code ec;
    if (!Prepare(why))
        return kKeptImageFailed;
    const fs::path file = PathOf(name);
    // The ".part" ending is the one Files() skips, so a file left by an interrupted run is not
    // listed as kept.
    const fs::path temp = PathOf(name + ".part");
    // Created new, never through a link, and on the disk before the
    // player's own copy may be erased: a power cut after the erase must not
    // take the only copy with it.
    if (!platform::write_private_file(temp, bytes, why))
        return kKeptImageFailed;
    // Both names are in one folder, so this is a rename within one file system, and it replaces an
    // older file of that name.
    fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        why = "cannot rename " + temp.string() + " to " + file.string();
        return kKeptImageFailed;
    }
    // Flushing the file does not cover its new name, which is an entry of the folder; without this
    // a power cut could lose the rename.
    if (!platform::flush_to_disk(folder_)) {
        why = "cannot write the folder " + folder_.string() + " to the disk";
        return kKeptImageFailed;
    }
    std::vector<std::uint8_t> back;
    // Reads through Load, so the file passes the same checks now as when it is needed later.
    if (Load(name, back, why) != 0)
        return kKeptImageFailed;
    if (back != bytes) {
        // Taken away so that Has() and Files() do not offer bytes that differ from the source.
        fs::remove(file, ec);
        why = file.string() + " read back different from what was written";
        return kKeptImageFailed;
    }
    return 0;
}

// True only when something was there and is now gone; a missing file gives false without an error.
bool KvKeptImages::Remove(const std::string& name) const {
    std::error_code ec;
    return !folder_.empty() && fs::remove(PathOf(name), ec) && !ec;
}

// Works from the inside out, because the player's folder can go only after the fingerprint and the
// HDS folders have. Errors are ignored: failing on a folder that still holds files is the expected
// outcome.
void KvKeptImages::RemoveEmptyFolder() const {
    if (folder_.empty())
        return;
    std::error_code ec;
    // remove() takes only an empty folder (or a link itself, never its target).
    fs::remove(PathOf(kPlayerFingerprintFile), ec);
    fs::remove(PathOf("HDS.part"), ec);
    fs::remove(PathOf("HDS"), ec);
    fs::remove(folder_, ec);
}

std::vector<fs::path> KvKeptImages::Files() const {
    std::vector<fs::path> files;
    if (folder_.empty())
        return files;
    // The size test comes first because size() - 5 would wrap around on a shorter name and make
    // compare throw.
    auto partial = [](const fs::path& p) {
        const std::string name = p.filename().string();
        return name.size() >= 5 && name.compare(name.size() - 5, 5, ".part") == 0;
    };
    std::error_code ec;
    // The error-code forms end the walk on a failure instead of throwing, so the files found up to
    // then are still returned.
    for (fs::directory_iterator it(folder_, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeEc;
        const fs::file_type type = it->symlink_status(typeEc).type();
        // Applies to folders as well: "HDS.part" is passed over with everything in it.
        if (partial(it->path()) || it->path().filename() == kPlayerFingerprintFile)
            continue;
        if (type == fs::file_type::regular) {
            files.push_back(it->path());
        } else if (type == fs::file_type::directory) {
            std::error_code inner;
            // Goes one level down and no further, taking regular files only, so links and deeper
            // folders are left out.
            for (fs::directory_iterator f(it->path(), inner); !inner && f != fs::directory_iterator(); f.increment(inner))
                if (f->symlink_status(typeEc).type() == fs::file_type::regular && !partial(f->path()))
                    files.push_back(f->path());
        }
    }
    // Directory order is unspecified; sorting gives callers the same order on each run.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace hvx::updater
