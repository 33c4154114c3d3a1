// The profiles as data: which profile a recorder block shows and what a
// chosen profile sends, without any window.

#include "setup_tool/pages/profile_sets.h"

#include <gtest/gtest.h>
#include <string>

namespace hvx::setup {
namespace {

// A set missing from this list is skipped without any failure, so a new id has to be added here by
// hand.
const profile_set_id ALL_SETS[] = {profile_set_id::KD6530, profile_set_id::KD6710, profile_set_id::R42,
                                   profile_set_id::R45,    profile_set_id::R42QS,  profile_set_id::RVT71,
                                   profile_set_id::R41};

// Runs both directions for every preset: the block must lead back to its own index, and choosing
// that index must give the same block again.
TEST(ProfileSets, EachPresetShowsItsOwnProfileAndIsSentBack) {
    for (profile_set_id id : ALL_SETS) {
        const profile_set& set = profile_set_of(id);
        // Stops the test at once, since the loop below would otherwise check another set's presets
        // under this id.
        ASSERT_EQ(set.id, id);
        for (std::size_t i = 0; i < set.profiles.size(); ++i) {
            const settings_block& preset = set.profiles[i].preset;
            EXPECT_EQ(matching_profile(set, preset), std::optional<int>(static_cast<int>(i)))
                << "set " << int(id) << " profile " << i << " (two equal presets would select together)";
            // The comparison covers the whole block, so bytes that are not sent must also be 0xFF
            // in the preset itself.
            settings_block sent = collect_profile_block(set, static_cast<int>(i));
            EXPECT_EQ(sent, preset);
        }
    }
}

TEST(ProfileSets, SizesTitlesAndLinks) {
    // The link is the index of the profile that carries the edit link, empty where the set has
    // none. The last member is how many leading bytes take part in matching.
    struct expectation {
        profile_set_id id;
        std::size_t profiles;
        std::optional<int> link;
        int row_width;
        std::size_t compared;
    };
    // Wherever a link exists it belongs to the last profile: index 6 of 7, or index 3 of 4.
    const expectation expected[] = {
        {profile_set_id::KD6530, 7, 6, 510, 48}, {profile_set_id::KD6710, 7, 6, 490, 48},
        {profile_set_id::R42, 7, 6, 490, 48},    {profile_set_id::R45, 7, 6, 490, 48},
        {profile_set_id::R42QS, 7, 6, 490, 48},  {profile_set_id::RVT71, 4, 3, 490, 48},
        {profile_set_id::R41, 2, std::nullopt, 490, 15},
    };
    for (const expectation& e : expected) {
        const profile_set& set = profile_set_of(e.id);
        EXPECT_EQ(set.profiles.size(), e.profiles) << int(e.id);
        EXPECT_EQ(edit_link_profile(set), e.link) << int(e.id);
        EXPECT_EQ(set.row_width, e.row_width) << int(e.id);
        EXPECT_EQ(set.compared_bytes, e.compared) << int(e.id);
        // R41 has no link, and reading an empty optional would be undefined.
        if (e.link) {
            // Compares the characters, so the line break and the trailing space of the title count
            // too.
            EXPECT_STREQ(set.profiles[static_cast<std::size_t>(*e.link)].title, "Schedule\nRecording ");
        }
    }
}

TEST(ProfileSets, ABlockDifferingInAnyComparedByteShowsNoProfileAndSendsNothing) {
    const profile_set& kd6530 = profile_set_of(profile_set_id::KD6530);
    settings_block block = kd6530.profiles[3].preset;
    block[17] = 1;  // beyond the bytes a KD-6530 preset sets
    // Byte 17 lies within the 48 compared bytes, so this single change must undo the match with
    // profile 3, and no other preset may step in.
    EXPECT_EQ(matching_profile(kd6530, block), std::nullopt);
    EXPECT_EQ(collect_profile_block(kd6530, std::nullopt), unset_block()) << "the bridge refuses an all-0xFF block";
}

TEST(ProfileSets, R41ComparesAndSendsBytesZeroToFourteenOnly) {
    const profile_set& r41 = profile_set_of(profile_set_id::R41);
    settings_block block = r41.profiles[1].preset;
    // Byte 15 becomes 15, byte 16 becomes 16 and so on, so the tail differs from the 0xFF that R41
    // sends there.
    for (std::size_t i = 15; i < SETTINGS_BLOCK_SIZE; ++i)
        block[i] = static_cast<std::uint8_t>(i);
    // Fifteen compared bytes are indexes 0 to 14, which leaves the altered tail out of the match.
    EXPECT_EQ(matching_profile(r41, block), 1);
    settings_block sent = collect_profile_block(r41, 1);
    for (std::size_t i = 15; i < SETTINGS_BLOCK_SIZE; ++i)
        EXPECT_EQ(sent[i], 0xFF) << "byte " << i;
    EXPECT_EQ(sent[1], 0) << "Ultra Long Recording records 320 x 240";
    // Byte 14 is the last one R41 compares and sends, so this guards the upper edge of the range.
    EXPECT_EQ(sent[14], 1);
}

TEST(ProfileSets, HdModelsDifferFromVgaModelsInResolution) {
    // Ultra Long Recording: VGA models drop to 320 x 240 (0), HD models to 640 x 360 (2) with motion medium.
    const settings_block& vga = profile_set_of(profile_set_id::R42).profiles[5].preset;
    const settings_block& hd = profile_set_of(profile_set_id::R45).profiles[5].preset;
    EXPECT_EQ(vga[1], 0);
    EXPECT_EQ(vga[2], 0);
    EXPECT_EQ(hd[1], 2);
    EXPECT_EQ(hd[2], 2);
    EXPECT_EQ(profile_set_of(profile_set_id::KD6710).profiles[0].preset[1], 3);
    EXPECT_EQ(profile_set_of(profile_set_id::KD6530).profiles[0].preset[1], 1);
    // Schedule Recording asks for the schedule to be written.
    EXPECT_EQ(profile_set_of(profile_set_id::RVT71).profiles[3].preset[9], 5);
    // The RVT71 settings page ends the same way: byte 20 is 2 and byte 21 stays 0xFF.
    EXPECT_EQ(profile_set_of(profile_set_id::RVT71).profiles[3].preset[20], 2);
    EXPECT_EQ(profile_set_of(profile_set_id::RVT71).profiles[3].preset[21], 0xFF);
}

TEST(ProfileSets, CarDescriptionsNameTheirOwnModel) {
    // The trailing space keeps "R42 " from also accepting a text that names "R42QS ".
    const std::pair<profile_set_id, std::string> names[] = {{profile_set_id::KD6530, "KD-6530"},
                                                            {profile_set_id::KD6710, "KD-6710"},
                                                            {profile_set_id::R42, "R42 "},
                                                            {profile_set_id::R45, "R45 "},
                                                            {profile_set_id::R42QS, "R42QS "}};
    for (const auto& [id, name] : names) {
        const profile_set& set = profile_set_of(id);
        for (int i = 0; i < 3; ++i) {
            std::string text = set.profiles[static_cast<std::size_t>(i)].description;
            // Searching backwards from position 0 can only match at the very start, so this is a
            // prefix test.
            EXPECT_EQ(text.rfind("When " + name, 0), 0u) << text;
            EXPECT_NE(text.find(", " + name), std::string::npos) << text;
        }
    }
}

}  // namespace
}  // namespace hvx::setup
