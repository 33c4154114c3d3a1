// The main window against the virtual recorder: start-up, arrival and
// departure, the card warning, and what each does to pages, tabs and banner.

#include "setup_tool/app/tests/main_frame_fixture.h"

namespace hvx::setup::testing {
namespace {

// Checks the window as a whole, from its fixed geometry to what it does when a recorder comes,
// goes or has no card. Each test follows one pattern: arrange the virtual bus, create the frame,
// run the event loop until a condition holds, then read pages, tabs, banner and recorded boxes.
// The order of plugging and creating matters, as a recorder may be there at start-up or arrive
// later. The last test deletes the frame while a recorder is being served and counts the messages
// left.
TEST_F(MainFrameTest, FrameHasTheToolsTitleSizeAndFixedBorder) {
    create_frame();
    EXPECT_EQ(frame->GetTitle(), "HVX Cam Setup Tool");
    EXPECT_EQ(frame->GetSize(), wxSize(660, 586));
    EXPECT_FALSE(frame->HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(frame->HasFlag(wxMAXIMIZE_BOX));
    EXPECT_EQ(frame->GetName(), "frame");
}

TEST_F(MainFrameTest, ChromeAndPageAreaKeepTheirSizes) {
    create_frame();
    // Lets pending size and layout events run before positions are read.
    run_event_loop_for(100ms);
    const main_frame_chrome& c = frame->chrome();
    EXPECT_EQ(c.banner->GetSize(), wxSize(660, 120));
    EXPECT_EQ(c.banner->GetPosition(), wxPoint(0, 0));
    for (layout_Tab* t : c.tabs) {
        EXPECT_EQ(t->GetSize(), wxSize(120, 120));
        EXPECT_EQ(t->GetPosition().x, 0);
    }
    // Top to bottom: Date Time, Settings, Option.
    EXPECT_LT(c.tabs[TAB_DATE_TIME]->GetPosition().y, c.tabs[TAB_SETTINGS]->GetPosition().y);
    EXPECT_LT(c.tabs[TAB_SETTINGS]->GetPosition().y, c.tabs[TAB_OPTION]->GetPosition().y);
    EXPECT_EQ(c.status_strip->GetSize(), wxSize(250, 38));
    // Tab width 120 plus two pieces of 15 gives x = 150; y = 120 is the lower edge of the banner.
    EXPECT_EQ(c.status_strip->GetPosition(), wxPoint(120 + 15 + 15, 120));
    // The sync button and the page's panel end at the right border piece.
    const wxRect sync = c.sync_button->GetRect();
    EXPECT_EQ(sync.height, 38);
    // GetRight names the last pixel inside the rectangle, hence the extra 1: 660 - 15 - 1 = 644.
    EXPECT_EQ(sync.GetRight(), 660 - 15 - 1);
    const wxRect panel = shown_page().panel()->GetRect();
    EXPECT_EQ(panel.x, 120 + 15);
    // Starting at x = 135, a width of 510 also ends on pixel 644, flush with the sync button.
    EXPECT_EQ(panel.width, 510);
    EXPECT_EQ(panel.y, 120 + 38);
    EXPECT_GE(panel.height, 384);
}

TEST_F(MainFrameTest, StartsDisconnectedOnTheDateTimePageInEitherMode) {
    for (int mode : {SETTINGS_MODE_EXPRESS, SETTINGS_MODE_CUSTOM}) {
        SCOPED_TRACE(mode);
        create_frame(mode);
        run_event_loop_for(200ms);
        EXPECT_EQ(frame->current_page(), PAGE_TIME);
        EXPECT_TRUE(tab(TAB_DATE_TIME)->selected());
        EXPECT_EQ(tab(TAB_DATE_TIME)->visual_state(), 2);
        EXPECT_FALSE(tab(TAB_SETTINGS)->selected());
        // State 1 is the one that goes with the text "DVR Disconnected".
        EXPECT_TRUE(every_page_in(1));
        EXPECT_EQ(status_text(), "DVR Disconnected");
        EXPECT_TRUE(shown_page().panel()->IsShown());
        // An unknown model's page, whatever the mode.
        EXPECT_EQ(tab(TAB_SETTINGS)->tab_index(), PAGE_SETTINGS_HVX21);
        click_tab(TAB_SETTINGS);
        EXPECT_EQ(frame->current_page(), PAGE_SETTINGS_HVX21);
        // The page can be opened without a recorder, but its controls stay disabled.
        EXPECT_FALSE(shown_page().panel()->IsEnabled());
        EXPECT_TRUE(boxes.empty());
        frame->Destroy();
        frame = nullptr;
        run_event_loop_for(50ms);
    }
}

TEST_F(MainFrameTest, RecorderArrivalConnectsEveryPageAndPointsTheSettingsTabAtItsPage) {
    plug_recorder("cam", "R42");
    create_frame(SETTINGS_MODE_CUSTOM);
    ASSERT_TRUE(wait_for_connected());
    EXPECT_EQ(status_text(), "DVR Connected");
    EXPECT_EQ(tab(TAB_SETTINGS)->tab_index(), PAGE_SETTINGS_R42);
    // The R42 has no banner name: no model line, only the firmware line.
    EXPECT_EQ(frame->chrome().banner->model_text(), "");
    EXPECT_EQ(frame->chrome().banner->firmware_text(), "1.0.0");
    EXPECT_TRUE(shown_page().panel()->IsEnabled());

    click_tab(TAB_SETTINGS);
    EXPECT_EQ(frame->current_page(), PAGE_SETTINGS_R42);
    EXPECT_TRUE(shown_page().panel()->IsShown());
    EXPECT_TRUE(shown_page().panel()->IsEnabled());
    EXPECT_FALSE(frame->page(PAGE_TIME).panel()->IsShown());
    EXPECT_EQ(frame->chrome().sync_button->caption(), "Sync Settings to DVR");
}

TEST_F(MainFrameTest, BannerShowsTheModelNameOfModelsThatHaveOne) {
    plug_recorder("cam", "RWN22");
    create_frame();
    ASSERT_TRUE(wait_for_connected());
    EXPECT_EQ(frame->chrome().banner->model_text(), "Veltrane Pro HD");
    // RWN22 has a single page, so the mode does not matter here.
    EXPECT_EQ(tab(TAB_SETTINGS)->tab_index(), PAGE_SETTINGS_RWN22);
}

TEST_F(MainFrameTest, UnplugWhileOnTheModelsPageDisconnectsAndFallsBackToTheDefaultPage) {
    plug_recorder("cam", "R42");
    create_frame(SETTINGS_MODE_CUSTOM);
    ASSERT_TRUE(wait_for_connected());
    click_tab(TAB_SETTINGS);
    ASSERT_EQ(frame->current_page(), PAGE_SETTINGS_R42);

    ASSERT_EQ(bus.unplug("cam"), "");
    // The unplug is noticed through the event loop, so the test waits for the pages to change
    // before it checks anything.
    ASSERT_TRUE(run_event_loop_until([&] { return every_page_in(1); }));
    EXPECT_EQ(status_text(), "DVR Disconnected");
    // The page of the departed model must not stay open, so the window moves to the one used when
    // no model is known.
    EXPECT_EQ(frame->current_page(), PAGE_SETTINGS_HVX21);
    EXPECT_EQ(tab(TAB_SETTINGS)->tab_index(), PAGE_SETTINGS_HVX21);
    EXPECT_TRUE(shown_page().panel()->IsShown());
    EXPECT_FALSE(shown_page().panel()->IsEnabled());
    EXPECT_FALSE(frame->page(PAGE_SETTINGS_R42).panel()->IsShown());
    EXPECT_TRUE(tab(TAB_SETTINGS)->selected());
    EXPECT_EQ(frame->chrome().banner->firmware_text(), "");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainFrameTest, RecorderWithoutCardWarnsThenShowsDisconnected) {
    plug_recorder("cam", "R42", 'E', /*card=*/false);
    create_frame();
    ASSERT_TRUE(run_event_loop_until([&] { return !boxes.empty(); }));
    // The box is recorded before its handling is over; this gives the window time to go on to the
    // disconnected state.
    run_event_loop_for(200ms);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].index, BOX_NO_CARD);
    // The text is noted while the box is up, which is the only time the card warning shows;
    // afterwards the strip reads disconnected.
    EXPECT_EQ(boxes[0].status_while_shown, "No SD Card Detected");
    EXPECT_EQ(status_text(), "DVR Disconnected");
    EXPECT_TRUE(every_page_in(1));
    EXPECT_EQ(tab(TAB_SETTINGS)->tab_index(), PAGE_SETTINGS_HVX21);
}

TEST_F(MainFrameTest, ReplugAfterTheCardWarningConnects) {
    plug_recorder("cam", "R42", 'E', /*card=*/false);
    create_frame();
    ASSERT_TRUE(run_event_loop_until([&] { return !boxes.empty(); }));
    ASSERT_EQ(bus.unplug("cam"), "");
    // The old entry for the drive letter has to be gone before the recorder returns, so that the
    // second plug counts as a new arrival.
    ASSERT_TRUE(run_event_loop_until([&] { return !frame->recorder_module().registry().contains('E'); }));
    ASSERT_EQ(bus.insert_card("cam"), "");
    ASSERT_EQ(bus.plug("cam"), "");
    EXPECT_TRUE(wait_for_connected());
    // Still the one box from the first attempt: with a card inserted no second warning may come.
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(MainFrameTest, ArrivalAndRemovalNotificationsScanAndCheck) {
    create_frame();
    message_log watcher;
    // Attached before the recorder is plugged in, so the arrival message cannot be missed.
    frame->recorder_module().attach(&watcher);
    watcher.start_worker();

    // Here the frame already runs, so the recorder is found through the arrival notification and
    // not by a scan at start-up.
    plug_recorder("cam", "R42", 'F');
    EXPECT_TRUE(run_event_loop_until([&] { return frame->recorder_module().registry().contains('F'); }));
    EXPECT_TRUE(watcher.wait_for(
        [](const logged_message& m) { return m.type == MSG_DRIVE_ARRIVED && payload_letter(m.data) == 'F'; }, 5s));

    ASSERT_EQ(bus.unplug("cam"), "");
    EXPECT_TRUE(run_event_loop_until([&] { return !frame->recorder_module().registry().contains('F'); }));
    EXPECT_TRUE(watcher.wait_for(
        [](const logged_message& m) { return m.type == MSG_RECORDER_GONE && payload_letter(m.data) == 'F'; }, 5s));
    // The watcher is a local and dies before the frame does, so it must be detached or the module
    // would keep a dangling pointer.
    frame->recorder_module().detach(&watcher);
}

TEST_F(MainFrameTest, ClosingWithARecorderServedFreesEveryMessage) {
    plug_recorder("cam", "R45");
    create_frame();
    ASSERT_TRUE(wait_for_connected());
    // Deleted directly because Destroy would put the destruction off to the event loop, and the
    // messages are counted right after.
    delete frame;
    frame = nullptr;
    EXPECT_EQ(message::live_count(), 0);
}

}  // namespace
}  // namespace hvx::setup::testing
