#pragma once
// The images an update keeps on the PC while it re-allocates a player's
// media: its hidden drives and its HDS files, in a folder of their own per
// player (named by its serial number) under the user's state folder. A
// file is only ever taken as kept once it was written under a temporary
// name, flushed, renamed and read back equal, so a kept image is never a
// half-written one.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hvx::updater {

// Results beside the program's error codes: -13 "Unable to write firmware
// file data." is what a kept file that cannot be written or read gives.
inline constexpr int kKeptImageFailed = -13;

// A file an update left on the PC rather than on the player, and why.
struct KvKeptFile {
    std::filesystem::path path;
    std::string why;
};

// A file of the player that could not be kept on the PC (unreadable on the
// player, or a name no copy can hold), and why.
struct KvUnkeptFile {
    std::string name;
    std::string why;
};

// The file beside a player's kept images that says what the player reported
// of itself besides its serial number (chip, ROM revision, media size, NAND
// id): two players can claim one serial number.
inline constexpr const char* kPlayerFingerprintFile = "player.txt";

class KvKeptImages {
public:
    // The updater's folder in the user's state folder (platform/user_folders.h):
    // $XDG_STATE_HOME (default ~/.local/state)/hvx-kv-updater on Linux,
    // %LOCALAPPDATA%\hvx-kv-updater on Windows. Empty when there is no state
    // folder (nothing can be kept then).
    static std::filesystem::path DefaultRoot();
    // A folder name for a player from its chip serial number (hexadecimal),
    // or "chip<rev>-<serial>" when only the chip id is known as well; only
    // letters, digits and '-' survive.
    static std::string PlayerFolderName(const std::vector<std::uint8_t>& serial, std::uint16_t chipId = 0);

    KvKeptImages(std::filesystem::path root, std::string player);

    const std::filesystem::path& Folder() const { return folder_; }
    // Makes the folder (and the updater's folder above it) for this user
    // alone, or refuses one another user could change (platform/
    // private_files.h): false with `why` naming the folder. Nothing is
    // kept before this passed.
    bool Prepare(std::string& why) const;
    // The same for a folder inside the player's (the HDS files').
    bool PrepareInside(const std::string& name, std::string& why) const;
    std::filesystem::path PathOf(const std::string& name) const { return folder_ / name; }
    bool Has(const std::string& name) const;

    // Writes `bytes` as `name`: temporary file, flush, rename, read back and
    // compare. 0, or -13 with `why` saying what failed (nothing is left
    // under `name` that differs from `bytes`).
    int Keep(const std::string& name, const std::vector<std::uint8_t>& bytes, std::string& why) const;
    // The whole file; -13 with `why` when it cannot be read completely.
    int Load(const std::string& name, std::vector<std::uint8_t>& bytes, std::string& why) const;
    // Removes a kept file (after it went back to the player and read back equal).
    bool Remove(const std::string& name) const;
    // Removes the player's folder (and its HDS folders) when nothing is in
    // them; a folder that holds anything stays.
    void RemoveEmptyFolder() const;
    // Every file kept for the player, in its folder and one folder down (the
    // HDS files); half-written ones (".part") are not kept files.
    std::vector<std::filesystem::path> Files() const;

private:
    std::filesystem::path root_;
    std::filesystem::path folder_;
};

}  // namespace hvx::updater
