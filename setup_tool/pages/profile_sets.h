#pragma once
// The one-click recording profiles of the profiles pages as data: each
// profile's title, description and the complete settings block it stands
// for. Which profile a recorder block shows, and the block a chosen profile
// sends, are worked out here without any window.

#include "setup_tool/pages/settings_layouts.h"

#include <optional>
#include <vector>

namespace hvx::setup {

struct profile_spec {
    const char* title;        // catalog key
    const char* description;  // catalog key, may hold line breaks
    settings_block preset;
    bool edit_link = false;   // the scheduled-recording profile carries the "Edit..." link
};

enum class profile_set_id : std::uint8_t { KD6530, KD6710, R42, R45, R42QS, RVT71, R41 };

struct profile_set {
    profile_set_id id;
    std::vector<profile_spec> profiles;
    // Bytes 0 to compared_bytes - 1 belong to a profile; R41's profiles end at byte 14.
    std::size_t compared_bytes = SETTINGS_BLOCK_SIZE;
    // Width the row separators are centred in.
    int row_width = 490;
};

const profile_set& profile_set_of(profile_set_id id);

// The profile whose bytes the block holds exactly, if any.
std::optional<int> matching_profile(const profile_set& set, const settings_block& block);
// All 0xFF, then the chosen profile's bytes; all 0xFF with no profile chosen.
settings_block collect_profile_block(const profile_set& set, std::optional<int> chosen);
// Index of the profile with the link, if the set has one.
std::optional<int> edit_link_profile(const profile_set& set);

}  // namespace hvx::setup
