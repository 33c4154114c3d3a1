#pragma once
// What hvxsim shows of a player (identity, chip, media, allocation table and
// a summary of every drive's contents), and a drive's raw content as a file.

#include "simulator/player_state.h"
#include "simulator/virtual_player.h"

#include <filesystem>
#include <string>

namespace hvx::sim {

// Describes the player; a drive's contents are summarised from the image's stored extents.
std::string describe_player(VirtualPlayer& player, const PlayerState& state);

// Writes drive `number`'s whole content to `file` (sparse where the drive was
// never written). Returns an empty string or the reason; a failed export
// leaves no file behind and never touches the player's own files.
std::string export_drive(const VirtualPlayer& player, const PlayerState& state, std::size_t number,
                         const std::filesystem::path& file);

// Writes `file` into drive `number` from its first byte (the rest of the
// drive keeps its bytes). Refuses a file larger than the drive or one of
// the player's own files; an empty string or the reason.
std::string import_drive(const VirtualPlayer& player, const PlayerState& state, std::size_t number,
                         const std::filesystem::path& file);

}  // namespace hvx::sim
