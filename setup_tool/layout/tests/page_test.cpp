// The page base with the real shared widgets: what set_status shows on the
// strip, how activate enables, captions and shows the panel, and focus.

#include "setup_tool/layout/layout_Page.h"
#include "setup_tool/layout/layout_ScolledPanel.h"
#include "setup_tool/layout/layout_Status.h"
#include "setup_tool/layout/layout_SyncButton.h"
#include "setup_tool/layout/layout_Tab.h"
#include "setup_tool/layout/tests/widget_test_frame.h"

#include <memory>

namespace hvx::setup::testing {
namespace {

// A second page with its own texts, caption and kind, so tests can tell which of two pages last
// wrote to the shared strip and button.
class date_time_page : public layout_Page {
public:
    date_time_page(layout_Status* strip, layout_SyncButton* button, layout_Tab* tab,
                            layout_ScolledPanel* panel)
        : layout_Page(strip, "Date Time Updated", "Custom Time Not Sync", button, "Sync Date Time to DVR", tab,
                      panel) {
        set_page_kind(3);
    }
};

// Builds one strip, button and tab that all pages of a test share. They are children of board_,
// and wx deletes child windows with their parent, so the raw pointers here own nothing.
class Page : public WidgetFrame {
protected:
    void SetUp() override {
        // Goes first because the widgets below need board_ as their parent.
        WidgetFrame::SetUp();
        strip_ = new layout_Status(board_, wxSize(250, 38), {},
                                   {"DVR Connected", "DVR Disconnected", "No SD Card Detected", "", ""}, 44, 10,
                                   *wxBLACK, 11);
        // Both callbacks are empty, so painting or clicking this button calls no owner.
        button_ = new layout_SyncButton(board_, wxBitmap(), wxBitmap(), wxBitmap(), "", *wxBLUE, 44, 10, {}, {}, 11);
        tab_ = new layout_Tab(board_, wxSize(120, 120), 0, wxBitmap(), wxBitmap(), wxBitmap(), "Settings", 57, 92,
                              *wxBLACK, {});
        tab_->Move(0, 50);
    }

    // Each call makes a new panel as well as a new page, while the strip, button and tab stay the
    // same.
    std::unique_ptr<layout_Page> make_settings_page() {
        auto* panel = new layout_ScolledPanel(48, board_, 510, 384, 0, 384);
        panel->SetSize(510, 384);
        // Starts hidden, so a test that finds it shown knows that activate did it.
        panel->Hide();
        return std::make_unique<layout_Page>(strip_, "Settings Saved", "Settings Not Sync", button_,
                                             "Sync Settings to DVR", tab_, panel);
    }

    layout_Status* strip_ = nullptr;
    layout_SyncButton* button_ = nullptr;
    layout_Tab* tab_ = nullptr;
};

TEST_F(Page, StartsDisconnectedWithTheKindItsClassSets) {
    auto settings = make_settings_page();
    EXPECT_EQ(settings->status_state(), STATUS_DISCONNECTED);
    // The null panel is enough here, since the test reads the kind and never activates the page.
    date_time_page time(strip_, button_, tab_, nullptr);
    EXPECT_EQ(time.page_kind(), 3);
}

TEST_F(Page, SetStatusShowsTheStripsTextOrThePagesOwn) {
    auto page = make_settings_page();
    struct status_case {
        int state;
        const char* shown;
    };
    // States 3 and 4 expect the texts this page was constructed with; the other three expect the
    // strip's. The last case leaves the page at STATUS_DISCONNECTED, which the final check of the
    // test relies on.
    const status_case cases[] = {
        {STATUS_CONNECTED, "DVR Connected"},   {STATUS_DONE, "Settings Saved"},
        {STATUS_NO_CARD, "No SD Card Detected"}, {STATUS_NOT_SYNCED, "Settings Not Sync"},
        {STATUS_DISCONNECTED, "DVR Disconnected"},
    };
    for (const auto& c : cases) {
        page->set_status(c.state);
        EXPECT_EQ(page->status_state(), c.state);
        EXPECT_EQ(strip_->state(), c.state);
        EXPECT_EQ(strip_->shown_text(), c.shown) << "state " << c.state;
    }

    // Another page sharing the strip shows its own texts for 3 and 4.
    date_time_page time(strip_, button_, tab_, nullptr);
    // Writes to the same strip as the first page, which must change the strip's text but not the
    // first page's state.
    time.set_status(STATUS_DONE);
    EXPECT_EQ(strip_->shown_text(), "Date Time Updated");
    EXPECT_EQ(page->status_state(), STATUS_DISCONNECTED) << "each page keeps its own state";
}

TEST_F(Page, ActivateEnablesOrDisablesThePanelByTheLastStatus) {
    struct activate_case {
        int state;
        bool enabled_before;
        bool enabled_after;
    };
    // For the five real states the panel starts opposite to the expected result, so a page that
    // did nothing would fail. The value 9 is tried from both starting points, because one alone
    // could not tell "left alone" from "always enabled" or "always disabled".
    const activate_case cases[] = {
        {STATUS_DISCONNECTED, true, false}, {STATUS_NO_CARD, true, false}, {STATUS_CONNECTED, false, true},
        {STATUS_DONE, false, true},         {STATUS_NOT_SYNCED, false, true},
        {9, true, true},  // a value outside the states leaves the panel alone
        {9, false, false},
    };
    for (const auto& c : cases) {
        auto page = make_settings_page();
        page->panel()->Enable(c.enabled_before);
        // The status arrives before the panel is shown, so activate has to work from the state the
        // page remembers.
        page->set_status(c.state);  // while hidden
        EXPECT_FALSE(page->panel()->IsShown());
        page->activate();
        EXPECT_TRUE(page->panel()->IsShown()) << "state " << c.state;
        EXPECT_EQ(page->panel()->IsEnabled(), c.enabled_after) << "state " << c.state;
        // Hiding is checked in every case, so it must work for a disabled panel as well as an
        // enabled one.
        page->deactivate();
        EXPECT_FALSE(page->panel()->IsShown());
    }
}

// Two pages take turns with one button. Activating the second must replace the caption the first
// one left there.
TEST_F(Page, ActivateGivesTheSyncButtonThePagesCaption) {
    auto settings = make_settings_page();
    auto* time_panel = new layout_ScolledPanel(128, board_, 510, 384, 0, 384);
    time_panel->SetSize(510, 384);
    date_time_page time(strip_, button_, tab_, time_panel);

    time.activate();
    EXPECT_EQ(button_->caption(), "Sync Date Time to DVR");
    // Deactivated before the other page takes over, so only one page is active at a time.
    time.deactivate();
    settings->activate();
    EXPECT_EQ(button_->caption(), "Sync Settings to DVR");
}

TEST_F(Page, TakeFocusFocusesTheTab) {
    auto page = make_settings_page();
    // A window manager may give keyboard focus only to an active window, so the frame is brought
    // to the front first.
    frame_->Raise();
    page->take_focus();
    // Focus can arrive some time after the request, so the check waits for it instead of looking
    // once.
    EXPECT_TRUE(wait_for([&] { return wxWindow::FindFocus() == tab_; }));
}

}  // namespace
}  // namespace hvx::setup::testing
