// The sync road through the real pages and the virtual recorder: a changed
// setting goes out, the recorder's new state comes back, the pages say so.

#include "setup_tool/app/tests/main_frame_fixture.h"
#include "setup_tool/app/startup_preferences.h"
#include "setup_tool/pages/app_pageOption.h"

#include <wx/combobox.h>

#include <fstream>

namespace hvx::setup::testing {
namespace {

// Changes a control on a real page, presses the sync button and compares the recorder's state
// before and after. A sent setting counts as saved only when the recorder's new state returns, so
// those tests wait in the event loop. The option page saves locally and can be checked at once.
// Refused, incomplete and disconnected syncs are covered too, each with the boxes it should or
// should not raise.
TEST_F(MainFrameTest, ChangedSettingIsNotSyncedUntilTheRecordersNewStateReturns) {
    plug_recorder("cam", "R42");
    create_frame(SETTINGS_MODE_CUSTOM);
    ASSERT_TRUE(wait_for_connected());
    click_tab(TAB_SETTINGS);
    ASSERT_EQ(frame->current_page(), PAGE_SETTINGS_R42);
    // Copied by value, so the later comparison is against the state before the sync.
    const sim::RecorderState before = *bus.recorder_state("cam");

    // Takes an option that is not selected yet, because choosing the current one would leave
    // nothing to change.
    wxRadioButton* option = unselected_option();
    ASSERT_NE(option, nullptr);
    choose(option);
    EXPECT_EQ(status_text(), "Settings Not Sync");
    EXPECT_EQ(frame->page(PAGE_SETTINGS_R42).status_state(), STATUS_NOT_SYNCED);

    click_sync();
    ASSERT_TRUE(run_event_loop_until(
        [&] { return frame->page(PAGE_SETTINGS_R42).status_state() == STATUS_DONE; }));
    EXPECT_EQ(status_text(), "Settings Saved");
    // The model's other page is marked done too, although the sync was started from the custom
    // page.
    EXPECT_EQ(frame->page(PAGE_PROFILES_R42).status_state(), STATUS_DONE);
    // Pages of the other tabs keep their state.
    EXPECT_EQ(frame->page(PAGE_TIME).status_state(), STATUS_CONNECTED);
    EXPECT_NE(bus.recorder_state("cam")->settings, before.settings);
    EXPECT_TRUE(option->GetValue());
    EXPECT_TRUE(boxes.empty());
}

// A recorder this user may only read: the settings and the clock the user
// sends never reach it, so the pages must not say they were saved.
TEST_F(MainFrameTest, WriteToARecorderThatMayOnlyBeReadIsNeverShownAsSaved) {
    plug_recorder("cam", "R42");
    // Written before the frame exists, so the window meets the recorder as read-only from the
    // start. The temporary stream closes at the end of the statement, which puts the line on disk
    // in time.
    std::ofstream(bus.plugged_file("cam"), std::ios::app) << "access=read-only\n";
    create_frame(SETTINGS_MODE_CUSTOM);
    ASSERT_TRUE(wait_for_connected());
    click_tab(TAB_SETTINGS);
    ASSERT_EQ(frame->current_page(), PAGE_SETTINGS_R42);
    const sim::RecorderState before = *bus.recorder_state("cam");

    wxRadioButton* option = unselected_option();
    ASSERT_NE(option, nullptr);
    choose(option);
    click_sync();
    ASSERT_TRUE(run_event_loop_until([&] { return !boxes.empty(); }));
    run_event_loop_for(500ms);  // room for a late re-read to turn it "saved"
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].index, BOX_WRITE_REFUSED);
    EXPECT_EQ(status_text(), "Settings Not Sync");
    EXPECT_EQ(frame->page(PAGE_SETTINGS_R42).status_state(), STATUS_NOT_SYNCED);
    // A finished sync would mark both pages of the model, so the hidden one is checked as well.
    EXPECT_NE(frame->page(PAGE_PROFILES_R42).status_state(), STATUS_DONE);
    EXPECT_TRUE(option->GetValue()) << "the user's choice stays for another try";
    EXPECT_EQ(bus.recorder_state("cam")->settings, before.settings);

    click_tab(TAB_DATE_TIME);
    click_sync();
    // The list of boxes is not cleared between the two attempts, so the clock's refusal is the
    // second entry.
    ASSERT_TRUE(run_event_loop_until([&] { return boxes.size() == 2; }));
    run_event_loop_for(500ms);
    EXPECT_EQ(boxes[1].index, BOX_WRITE_REFUSED);
    EXPECT_NE(frame->page(PAGE_TIME).status_state(), STATUS_DONE);
    EXPECT_EQ(bus.recorder_state("cam")->clock, before.clock);
}

TEST_F(MainFrameTest, SavingExpressModeLeadsTheSettingsTabToTheProfilesPageAtOnce) {
    plug_recorder("cam", "R42");
    create_frame(SETTINGS_MODE_CUSTOM);
    ASSERT_TRUE(wait_for_connected());
    // The tab's index is the id of the page it leads to; saving the mode has to change it without
    // a reconnect.
    ASSERT_EQ(tab(TAB_SETTINGS)->tab_index(), PAGE_SETTINGS_R42);
    click_tab(TAB_OPTION);

    auto& option = dynamic_cast<app_pageOption&>(frame->page(PAGE_OPTION));
    option.settings_mode_choice()->SetSelection(SETTINGS_MODE_EXPRESS);
    // SetSelection on a combo box sends no event, so the change a user would cause is sent by
    // hand.
    wxCommandEvent changed(wxEVT_COMBOBOX, CONTROL_MODE_COMBO);
    changed.SetEventObject(option.settings_mode_choice());
    option.settings_mode_choice()->GetEventHandler()->ProcessEvent(changed);
    EXPECT_EQ(status_text(), "Option Not Saved");

    // No event loop runs between this click and the checks: saving options takes effect within the
    // click itself.
    click_sync();
    EXPECT_EQ(status_text(), "Option Saved");
    EXPECT_EQ(frame->settings_mode(), SETTINGS_MODE_EXPRESS);
    EXPECT_EQ(tab(TAB_SETTINGS)->tab_index(), PAGE_PROFILES_R42);
    // Reads the stored preferences back, which shows that the mode reached storage and not just
    // the running window.
    EXPECT_EQ(read_startup_preferences(platform::current().preferences()).settings_mode, SETTINGS_MODE_EXPRESS);
    // The language did not change: no restart box.
    EXPECT_TRUE(boxes.empty());

    click_tab(TAB_SETTINGS);
    EXPECT_EQ(frame->current_page(), PAGE_PROFILES_R42);
    EXPECT_EQ(status_text(), "DVR Connected");
}

TEST_F(MainFrameTest, ProfilesPageWithNoProfileChosenWarnsInsteadOfSending) {
    plug_recorder("cam", "R42");
    create_frame(SETTINGS_MODE_EXPRESS);
    ASSERT_TRUE(wait_for_connected());
    click_tab(TAB_SETTINGS);
    ASSERT_EQ(frame->current_page(), PAGE_PROFILES_R42);
    for (wxWindow* child : shown_page().panel()->GetChildren())
        if (auto* radio = dynamic_cast<wxRadioButton*>(child))
            radio->SetValue(false);
    // Taken after the radio buttons are cleared and compared as a whole, so a change to any
    // compared part of the recorder's state would be noticed.
    const sim::RecorderState before = *bus.recorder_state("cam");

    click_sync();
    // A fixed wait, since the point is that nothing arrives; it leaves time for a wrongly sent
    // write to show.
    run_event_loop_for(300ms);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].index, BOX_CHOOSE_PROFILE);
    EXPECT_EQ(*bus.recorder_state("cam"), before);
}

TEST_F(MainFrameTest, OptionPageSavesWithoutARecorder) {
    create_frame();
    click_tab(TAB_OPTION);
    // Unlike a settings page, this one stays enabled while no recorder is connected.
    EXPECT_TRUE(shown_page().panel()->IsEnabled());
    click_sync();
    EXPECT_EQ(status_text(), "Option Saved");
}

TEST_F(MainFrameTest, SyncOnADisconnectedSettingsPageSendsNothing) {
    create_frame(SETTINGS_MODE_CUSTOM);
    click_tab(TAB_SETTINGS);
    click_sync();
    // Gives an unwanted box or status change time to appear before the checks that expect none.
    run_event_loop_for(200ms);
    EXPECT_EQ(status_text(), "DVR Disconnected");
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace hvx::setup::testing
