// A user's clicks on a settings page under a real display: a radio button
// (id 1003) changes the block and marks the page not synced, the schedule
// option enables its link, and sync sends what the page shows.

#include "settings_page_frame.h"

#include "setup_tool/layout/status_state.h"
#include "setup_tool/pages/app_pageSettingsLayout.h"

namespace hvx::setup::testing {
namespace {

// Adds access by row and option index to the shared frame, so that a test can click a choice
// without knowing where it lies on the screen.
class SettingsClicks : public page_frame {
protected:
    // The cast is unchecked: it needs show() to have built a page first, and that page to be a
    // settings page.
    app_pageSettingsLayout& page() const { return static_cast<app_pageSettingsLayout&>(*page_); }
    wxRadioButton* radio(std::size_t row, std::size_t option) const {
        return page().rows()[row]->option(option).radio_button();
    }
    void click_radio(std::size_t row, std::size_t option) {
        click(radio(row, option));
        // The click arrives through the event loop, so the new value is awaited for up to three
        // seconds. A failed assertion here leaves only this helper, not the calling test.
        ASSERT_TRUE(run_event_loop_until([&] { return radio(row, option)->GetValue(); }, 3s))
            << "row " << row << " option " << option;
    }
};

TEST_F(SettingsClicks, ARadioButtonChangesTheBlockAndThePageIsNotSynced) {
    show(PAGE_SETTINGS_R42);
    EXPECT_EQ(collected()[0], 4);
    click_radio(0, 2);  // Video Quality: Low
    // Exactly one event is expected, so neither building the page nor clearing the old choice may
    // report a change.
    EXPECT_EQ(changed_ids_, std::vector<int>{ID_SETTINGS_RADIO});
    EXPECT_EQ(collected()[0], 1);
    EXPECT_FALSE(radio(0, 0)->GetValue()) << "the row's other choice cleared";
    EXPECT_EQ(page_->status_state(), STATUS_NOT_SYNCED);
    EXPECT_EQ(strip_->shown_text(), "Settings Not Sync");

    page_->sync();
    auto blocks = sent_blocks();
    ASSERT_EQ(blocks.size(), 1u);
    settings_block shown = collected();
    EXPECT_TRUE(std::equal(blocks[0].begin(), blocks[0].end(), shown.begin()));
}

TEST_F(SettingsClicks, VibrationAndScheduleChoicesDriveTheirDependents) {
    show(PAGE_SETTINGS_KD6530);
    // click() aims at screen coordinates, so the bottom rows have to be scrolled into view first.
    panel()->scroll_to_position(panel()->last_position());
    run_event_loop_for(50ms);
    // These are row positions, not byte numbers: the auto on/off row is number 15 but stores its
    // choice in byte 9.
    const std::size_t vibration = 12, standby = 13, auto_on_off = 15;

    click_radio(vibration, 3);  // Disable
    EXPECT_FALSE(radio(standby, 0)->IsEnabled());
    EXPECT_FALSE(radio(standby, 1)->IsEnabled());
    EXPECT_TRUE(radio(standby, 1)->GetValue()) << "the standby choice stays";
    click_radio(vibration, 0);  // High
    EXPECT_TRUE(radio(standby, 0)->IsEnabled());
    EXPECT_TRUE(radio(standby, 1)->GetValue());

    EXPECT_FALSE(page().edit_link()->IsEnabled());
    click_radio(auto_on_off, 3);  // Schedule Recording
    EXPECT_TRUE(page().edit_link()->IsEnabled());
    EXPECT_EQ(page().edit_link()->GetNormalColour(), wxColour(0, 0, 255));
    EXPECT_EQ(collected()[9], 5);
    click(page().edit_link());
    EXPECT_TRUE(run_event_loop_until([&] { return !link_ids_.empty(); }, 3s));
    EXPECT_EQ(link_ids_, std::vector<int>{ID_SCHEDULE_LINK});

    click_radio(auto_on_off, 0);  // Car-Activate Recording
    EXPECT_FALSE(page().edit_link()->IsEnabled());
    EXPECT_EQ(collected()[9], 3);
}

TEST_F(SettingsClicks, DisconnectedPagesSendNothingAndReturnToTheTop) {
    show(PAGE_SETTINGS_RVT71);
    // Leaves the top first, so that the return to position 0 can be seen.
    panel()->scroll_to_position(2);
    page_->set_status(STATUS_DISCONNECTED);
    EXPECT_EQ(panel()->y_position(), 0);
    page_->sync();
    EXPECT_TRUE(sent_blocks().empty());

    page_->set_status(STATUS_CONNECTED);
    page_->sync();
    auto blocks = sent_blocks();
    // The captured messages add up over the whole test, so a single block also shows that the
    // earlier, disconnected sync was not sent late.
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0][14], 1);
    EXPECT_EQ(blocks[0][20], 2);
    EXPECT_EQ(blocks[0][21], 0xFF);
}

}  // namespace
}  // namespace hvx::setup::testing
