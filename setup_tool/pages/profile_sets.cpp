/*
 * Compares a recorder block with each profile's preset, and builds the block a chosen profile
 * sends. Both directions use the same leading compared_bytes, so with a count of 15 the bytes 15
 * to 47 neither spoil a match nor get anything but 0xFF when sent.
 */
#include "setup_tool/pages/profile_sets.h"

#include <algorithm>

namespace hvx::setup {

std::optional<int> matching_profile(const profile_set& set, const settings_block& block) {
    // Capped so that a count above 48 cannot run the iterators past the arrays.
    std::size_t n = std::min(set.compared_bytes, SETTINGS_BLOCK_SIZE);
    for (std::size_t i = 0; i < set.profiles.size(); ++i) {
        const settings_block& preset = set.profiles[i].preset;
        // The first match wins, so a later preset equal in these n bytes is not reported.
        if (std::equal(preset.begin(), preset.begin() + static_cast<std::ptrdiff_t>(n), block.begin()))
            return static_cast<int>(i);
    }
    return std::nullopt;
}

settings_block collect_profile_block(const profile_set& set, std::optional<int> chosen) {
    settings_block block = unset_block();
    // The index is checked while still signed; cast first, -1 would become a huge position.
    if (!chosen || *chosen < 0 || *chosen >= static_cast<int>(set.profiles.size()))
        return block;
    const settings_block& preset = set.profiles[static_cast<std::size_t>(*chosen)].preset;
    std::size_t n = std::min(set.compared_bytes, SETTINGS_BLOCK_SIZE);
    std::copy(preset.begin(), preset.begin() + static_cast<std::ptrdiff_t>(n), block.begin());
    return block;
}

std::optional<int> edit_link_profile(const profile_set& set) {
    for (std::size_t i = 0; i < set.profiles.size(); ++i)
        if (set.profiles[i].edit_link)
            return static_cast<int>(i);
    return std::nullopt;
}

}  // namespace hvx::setup
