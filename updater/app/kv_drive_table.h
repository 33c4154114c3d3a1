#pragma once
// The drive table: one record per configured drive of the player's media,
// read from "file,description,type,tag,sizeKB" texts, plus the updater entry.

#include <cstdint>
#include <string>
#include <vector>

namespace hvx::updater {

enum DriveType : std::int8_t {
    kDriveInvalid = -1,
    kDriveData = 0,
    kDriveSystem = 1,
    kDriveHiddenData = 2,
    kDriveNonVolatile = 3,
};

inline constexpr std::uint8_t kTagData = 0x0A;
inline constexpr std::uint8_t kTagJanus = 0x0B;
inline constexpr std::uint8_t kTagSettings = 0x0C;
inline constexpr std::uint8_t kTagSecondDataFolder = 0x1A;
inline constexpr std::uint8_t kTagFirstImage = 0x50;
inline constexpr std::uint8_t kTagUpdater = 0xFF;
inline constexpr std::uint8_t kTagUpdaterAlt = 0xFE;

struct DriveEntry {
    std::string file;         // at most 259 characters
    std::string description;  // at most 259 characters
    std::int8_t type = 0;
    std::uint8_t tag = 0;
    std::uint32_t sizeKB = 0;
};

// Parses one entry text. Empty or missing fields keep their zero; a field
// that is not a number, or does not fit its width, keeps its zero too and is
// described in `problems` (when given).
DriveEntry ParseDriveEntry(const std::string& text, std::vector<std::string>* problems = nullptr);

// "gDriveArray[n]\n\n" and one line per entry, as logged at start-up.
std::string DumpDriveEntries(const std::vector<DriveEntry>& entries, std::size_t count);

}  // namespace hvx::updater
