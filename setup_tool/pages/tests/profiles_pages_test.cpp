// Every model's profiles page with real controls: no profile until a block
// equals a preset, one profile at a time, the "Edit..." link, the row layout,
// and what a sync sends.

#include "settings_page_frame.h"

#include "setup_tool/pages/app_pageProfiles.h"

#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace hvx::setup::testing {
namespace {

// The separator is 465 pixels wide and centred in the set's row width: in 490 pixels it starts at
// (490 - 465) / 2 = 12. A start of 22 means a wider row, for example 510.
struct profiles_page_case {
    page_id id;
    profile_set_id set;
    int separator_x;
};

// Makes a failing parameterised test print its page number instead of the raw bytes of the case.
std::ostream& operator<<(std::ostream& out, const profiles_page_case& c) { return out << "page " << int(c.id); }

const profiles_page_case PROFILES_PAGES[] = {
    {PAGE_PROFILES_KD6530, profile_set_id::KD6530, 22}, {PAGE_PROFILES_KD6710, profile_set_id::KD6710, 12},
    {PAGE_PROFILES_R42, profile_set_id::R42, 12},       {PAGE_PROFILES_R45, profile_set_id::R45, 12},
    {PAGE_PROFILES_R42QS, profile_set_id::R42QS, 12},   {PAGE_PROFILES_RVT71, profile_set_id::RVT71, 12},
    {PAGE_PROFILES_R41, profile_set_id::R41, 12},
};

class ProfilesPage : public page_frame, public ::testing::WithParamInterface<profiles_page_case> {
protected:
    app_pageProfiles& page() const { return static_cast<app_pageProfiles&>(*page_); }
    // Counts the selected entries instead of stopping at the first, so two profiles selected at
    // once are noticed.
    int selected_count() const {
        int n = 0;
        for (const auto& entry : page().profiles())
            n += entry->selected() ? 1 : 0;
        return n;
    }
    void expect_link(bool usable, const char* what) {
        // Not each set has a link; without one there is nothing to check, which lets the same test
        // body run for every page.
        wxGenericHyperlinkCtrl* link = page().edit_link();
        if (link == nullptr)
            return;
        EXPECT_EQ(link->IsEnabled(), usable) << what;
        EXPECT_EQ(link->GetNormalColour(), usable ? wxColour(0, 0, 255) : wxColour(192, 192, 192)) << what;
    }
};

TEST_P(ProfilesPage, IsBuiltWithNoProfileAndRowsOf128Pixels) {
    // Created directly and not through show(), so the panel is expected to be still hidden and
    // disabled.
    page_ = create_model_page(GetParam().id, context());
    ASSERT_NE(page_, nullptr);
    const profile_set& set = profile_set_of(GetParam().set);
    EXPECT_EQ(page_->page_kind(), PAGE_KIND_PROFILES);
    EXPECT_FALSE(panel()->IsShown());
    EXPECT_FALSE(panel()->IsEnabled());
    EXPECT_EQ(panel()->step(), 128);
    EXPECT_EQ(page_->sync_caption(), "Sync Settings to DVR");
    ASSERT_EQ(page().profiles().size(), set.profiles.size());
    EXPECT_EQ(selected_count(), 0);
    // With no profile chosen, each byte is 0xFF.
    EXPECT_EQ(collected(), unset_block());
    EXPECT_EQ(page().edit_link() != nullptr, edit_link_profile(set).has_value());

    // Upper edge of the current row, which moves down 128 pixels with each profile.
    int top = 0;
    for (std::size_t i = 0; i < page().profiles().size(); ++i) {
        const profile_entry& entry = *page().profiles()[i];
        wxRect radio = entry.radio_button()->GetRect();
        EXPECT_EQ(entry.radio_button()->GetId(), ID_SETTINGS_RADIO);
        EXPECT_EQ(radio.x, 40);
        EXPECT_EQ(radio.y, top + (128 - radio.height) / 2);
        EXPECT_EQ(entry.title_text()->GetPosition().x, 40 + radio.width);
        wxRect description = entry.description_text()->GetRect();
        EXPECT_EQ(description.x, 190);
        EXPECT_LT(entry.title_text()->GetRect().GetRight(), 190) << "profile " << i;
        // GetRight() is the last pixel inside the rectangle and the extra control starts one pixel
        // after it, so adding its width gives the control's own last pixel.
        int right = description.GetRight() + (entry.extra_control() ? entry.extra_control()->GetSize().x : 0);
        wxRect line = entry.separator()->GetRect();  // centred in the row's width
        // The row width is worked back from the centred line: 2 * 12 + 465 = 489, which is 490
        // less the pixel lost in halving.
        EXPECT_LE(right, 2 * line.x + line.width) << "profile " << i << " runs past the row";
        EXPECT_EQ(description.y, top + (128 - description.height) / 2);
        EXPECT_EQ(entry.separator()->GetRect(), wxRect(GetParam().separator_x, top + 128, 465, 1));
        // The last row has a separator too, at its proper place but hidden.
        EXPECT_EQ(entry.separator()->IsShown(), i + 1 < page().profiles().size());
        if (entry.extra_control() != nullptr) {
            EXPECT_EQ(entry.extra_control()->GetPosition().x, description.GetRight() + 1);
        }
        top += 128;
    }
    // The content is never lower than 384 pixels: two rows would still give 384, seven give 896.
    EXPECT_EQ(panel()->content_height(), std::max(top, 384));
}

TEST_P(ProfilesPage, ABlockShowsTheProfileHoldingItExactlyAndSendsItBack) {
    show(GetParam().id);
    const profile_set& set = profile_set_of(GetParam().set);
    std::optional<int> link_profile = edit_link_profile(set);
    for (std::size_t i = 0; i < set.profiles.size(); ++i) {
        // The presets are applied one after another to the same page, so the count of 1 also
        // proves that the previous profile was deselected.
        page_->apply_settings(set.profiles[i].preset);
        EXPECT_TRUE(page().profiles()[i]->selected()) << "profile " << i;
        EXPECT_EQ(selected_count(), 1) << "profile " << i;
        // A set without a link profile compares unequal to every index.
        expect_link(link_profile == static_cast<int>(i), "after applying a preset");
        settings_block expected = unset_block();
        // Copies no more than the compared bytes, so the expected block keeps 0xFF beyond them
        // whatever the preset holds there.
        std::copy(set.profiles[i].preset.begin(),
                  set.profiles[i].preset.begin() + static_cast<std::ptrdiff_t>(set.compared_bytes), expected.begin());
        EXPECT_EQ(collected(), expected) << "profile " << i;
    }
    // A block one byte away from the last preset shows nothing, and nothing is sent.
    settings_block off = set.profiles.back().preset;
    // Byte 4 is among the compared bytes even for R41, whose profiles end at byte 14, so the
    // change must break the match on each page. This counts on no other preset being equal to the
    // altered block.
    off[4] ^= 1;
    page_->apply_settings(off);
    EXPECT_EQ(selected_count(), 0);
    expect_link(false, "no profile");
    // Syncing without a profile must ask for one instead of sending a block of 0xFF.
    page_->sync();
    EXPECT_TRUE(sent_blocks().empty());
    EXPECT_EQ(boxes_, std::vector<int>{BOX_CHOOSE_PROFILE});
}

// Runs both tests above once for each table entry, so a new page needs just one more row in
// PROFILES_PAGES.
INSTANTIATE_TEST_SUITE_P(Models, ProfilesPage, ::testing::ValuesIn(PROFILES_PAGES));

class ProfilesClicks : public page_frame {
protected:
    app_pageProfiles& page() const { return static_cast<app_pageProfiles&>(*page_); }
    wxRadioButton* radio(std::size_t i) const { return page().profiles()[i]->radio_button(); }
};

TEST_F(ProfilesClicks, ChoosingScheduleRecordingEnablesItsLinkAndMarksThePageNotSynced) {
    show(PAGE_PROFILES_R42);
    // Profile 6 starts 6 * 128 = 768 pixels down, so the panel is scrolled to its end first: a
    // simulated click needs the button to be on the screen.
    panel()->scroll_to_position(panel()->last_position());
    run_event_loop_for(50ms);
    click(radio(6));
    ASSERT_TRUE(run_event_loop_until([&] { return radio(6)->GetValue(); }, 3s));
    // Checked as a whole list: one click must give exactly one event.
    EXPECT_EQ(changed_ids_, std::vector<int>{ID_SETTINGS_RADIO});
    EXPECT_TRUE(page().edit_link()->IsEnabled());
    EXPECT_EQ(page_->status_state(), 4);
    EXPECT_EQ(strip_->shown_text(), "Settings Not Sync");

    click(page().edit_link());
    EXPECT_TRUE(run_event_loop_until([&] { return !link_ids_.empty(); }, 3s));
    EXPECT_EQ(link_ids_, std::vector<int>{ID_SCHEDULE_LINK});

    // Choosing another profile must also take the link away again, as it belongs to profile 6.
    click(radio(5));
    ASSERT_TRUE(run_event_loop_until([&] { return radio(5)->GetValue(); }, 3s));
    EXPECT_FALSE(radio(6)->GetValue()) << "one profile at a time";
    EXPECT_FALSE(page().edit_link()->IsEnabled());

    page_->sync();
    auto blocks = sent_blocks();
    ASSERT_EQ(blocks.size(), 1u);
    const settings_block& preset = profile_set_of(profile_set_id::R42).profiles[5].preset;
    // All 48 bytes must equal the preset of the profile clicked last.
    EXPECT_TRUE(std::equal(blocks[0].begin(), blocks[0].end(), preset.begin()));
}

// Bytes 15 to 47 are not part of an R41 profile: they must neither prevent a match nor be sent
// back.
TEST_F(ProfilesClicks, R41IgnoresAndClearsTheBytesBeyondItsProfiles) {
    show(PAGE_PROFILES_R41);
    settings_block recorder = profile_set_of(profile_set_id::R41).profiles[0].preset;
    // Fills the tail with 3, which is not 0xFF, so bytes copied through from the recorder would
    // show up in the check below.
    for (std::size_t i = 15; i < recorder.size(); ++i)
        recorder[i] = 3;
    page_->apply_settings(recorder);
    EXPECT_TRUE(radio(0)->GetValue());
    page_->sync();
    auto blocks = sent_blocks();
    ASSERT_EQ(blocks.size(), 1u);
    for (std::size_t i = 15; i < 48; ++i)
        EXPECT_EQ(blocks[0][i], 0xFF) << "byte " << i;
    // The profile's own bytes are still sent; 4 is what the quality row stores for "High".
    EXPECT_EQ(blocks[0][0], 4);
}

}  // namespace
}  // namespace hvx::setup::testing
