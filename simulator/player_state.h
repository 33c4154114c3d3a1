#pragma once
// Everything a virtual player remembers apart from its media's bytes: the
// chip's identity, the media's details, the allocation table and the versions
// stored with each drive. Kept in "<name>.d/player.state" as key=value lines,
// read again whenever the file changed and replaced whole after every change.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace hvx::sim {

inline constexpr const char* kPlayerStateFile = "player.state";
inline constexpr const char* kMediaImageFile = "media.img";
inline constexpr std::size_t kMaxPlayerDrives = 20;

// Drive types of the allocation table.
inline constexpr std::uint8_t kDataDrive = 0;
inline constexpr std::uint8_t kSystemDrive = 1;
inline constexpr std::uint8_t kHiddenDataDrive = 2;

struct DriveVersion {
    std::uint16_t major = 0, minor = 0, revision = 0;
    bool operator==(const DriveVersion&) const = default;
};

// One allocated drive; its number is its position in PlayerState::drives.
struct PlayerDrive {
    std::uint8_t type = 0;
    std::uint8_t tag = 0;
    std::uint64_t bytes = 0;   // a whole number of sectors
    std::uint64_t offset = 0;  // where the drive starts in the media image
    DriveVersion product;      // drive info type 8
    DriveVersion component;    // drive info type 7
    bool operator==(const PlayerDrive&) const = default;
};

struct PlayerState {
    std::uint8_t protocol_major = 4;  // 2 = limited firmware
    std::uint8_t protocol_minor = 0;
    std::uint16_t chip_id = 0x6400;   // chip major revision
    std::uint16_t rom_revision = 2;
    std::vector<std::uint8_t> serial;  // chip serial number bytes
    std::uint32_t external_ram_mb = 32;  // device property 0
    std::uint32_t virtual_ram_mb = 0;    // device property 1

    std::uint8_t media_type = 0;  // 0 NAND, 1 MMC/SD, 2 HDD, 3 RAM, 4 iNAND
    std::uint64_t media_bytes = 1ull << 30;
    std::uint32_t sector_bytes = 512;
    bool media_initialized = true;  // media info type 9
    std::uint32_t nand_chip_selects = 1;
    std::uint8_t nand_maker = 0xEC;
    std::array<std::uint8_t, 8> nand_id{0xEC, 0xD3, 0x51, 0x95, 0x58, 0x00, 0x00, 0x00};
    std::uint32_t nand_page_bytes = 2048;

    bool janus_initialized = false;
    std::set<std::uint8_t> data_stores;  // stores initialised since the last erase
    std::string last_reset;              // "", "chip", "recovery" or "updater"

    std::vector<PlayerDrive> drives;  // the allocation table, by drive number

    std::string to_text() const;
    bool operator==(const PlayerState&) const = default;
};

// Sets one key from its text form; returns an empty string or the reason.
// Drive keys are "driveN" ("TYPE TAG BYTES OFFSET", tag in hex) and
// "driveN_product" / "driveN_component" ("MAJOR.MINOR.REVISION" in hex).
std::string set_player_value(PlayerState& state, const std::string& key, const std::string& value);

// Why the drives do not fit the media (overlap, outside it, not whole
// sectors), or an empty string.
std::string check_layout(const PlayerState& state);

struct PlayerStateError {
    int line = 0;  // 0 when the error is not on one line
    std::string message;
};
// Keys missing from the text keep their defaults.
std::optional<PlayerStateError> parse_player_state(const std::string& text, PlayerState& out);

// Empty with the reason when the file is missing or unreadable.
std::optional<PlayerState> load_player_state(const std::filesystem::path& file, std::string* error);
std::string save_player_state(const std::filesystem::path& file, const PlayerState& state);

// A serial number made from the device's name, so two players differ.
std::vector<std::uint8_t> serial_from_name(const std::string& name);

}  // namespace hvx::sim
