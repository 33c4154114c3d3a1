// Mouse behaviour of the bitmap buttons, the tabs and the banner, driven by
// real pointer events.

#include "setup_tool/layout/layout_Banner.h"
#include "setup_tool/layout/layout_ImgButton.h"
#include "setup_tool/layout/layout_SyncButton.h"
#include "setup_tool/layout/layout_Tab.h"
#include "setup_tool/layout/tests/widget_test_frame.h"

#include <vector>

namespace hvx::setup::testing {
namespace {

// A fresh event type, so that the test can tell that the button emits the command it was given.
wxDEFINE_EVENT(TEST_TICK_CLICKED, wxCommandEvent);

using WidgetMouse = WidgetFrame;

TEST_F(WidgetMouse, ImageButtonFollowsThePointerAndEmitsItsCommandOnRelease) {
    auto* button = new layout_ImgButton(board_, solid_bitmap(*wxWHITE), solid_bitmap(*wxLIGHT_GREY),
                                        solid_bitmap(*wxCYAN), wxPoint(20, 20), wxSize(150, 38), "OK", 40, 10,
                                        TEST_TICK_CLICKED);
    // Copies are kept because the event object only has to live while its handler runs.
    std::vector<wxCommandEvent> received;
    // Bound on the frame: the command travels up from the button.
    frame_->Bind(TEST_TICK_CLICKED, [&](wxCommandEvent& e) { received.push_back(e); });

    pointer_.MouseMove(centre_of(*button));
    // Simulated pointer events arrive through the event loop. Waiting for each state before the
    // next action keeps the steps apart and shows which one failed.
    ASSERT_TRUE(wait_for([&] { return button->visual_state() == BUTTON_OVER; }));
    pointer_.MouseDown();
    ASSERT_TRUE(wait_for([&] { return button->visual_state() == BUTTON_DOWN; }));
    EXPECT_TRUE(received.empty()) << "pressing alone is no click";
    pointer_.MouseUp();
    ASSERT_TRUE(wait_for([&] { return !received.empty(); }));
    // The release puts the button back to its out state although the pointer is still over it.
    EXPECT_EQ(button->visual_state(), BUTTON_OUT);

    // Once the sentinel has seen the pointer, earlier mouse events have been handled, so a second
    // command would already be in the list.
    ASSERT_TRUE(settle());
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].GetId(), 1011);
    EXPECT_EQ(received[0].GetEventType(), TEST_TICK_CLICKED);
    EXPECT_EQ(received[0].GetEventObject(), button);
    EXPECT_EQ(button->visual_state(), BUTTON_OUT) << "leaving shows the out image";
}

TEST_F(WidgetMouse, SyncButtonPressedDraggedOutAndReleasedElsewhereIsNoClick) {
    int clicks = 0;
    // The first callback reports the click. The second, left empty here, is the one called when a
    // paint changes the button's width.
    auto* button = new layout_SyncButton(board_, solid_bitmap(*wxWHITE), solid_bitmap(*wxLIGHT_GREY),
                                         solid_bitmap(*wxCYAN), "Sync Settings to DVR", *wxBLUE, 44, 10,
                                         [&] { ++clicks; }, {}, 11);
    button->SetSize(20, 100, 260, 38);

    pointer_.MouseMove(centre_of(*button));
    ASSERT_TRUE(wait_for([&] { return button->visual_state() == BUTTON_OVER; }));
    pointer_.MouseDown();
    ASSERT_TRUE(wait_for([&] { return button->visual_state() == BUTTON_DOWN; }));
    // Let the press settle before moving, or the leave can be lost.
    hvx::testing::run_event_loop_for(100ms);
    // The point (400, 250) lies outside both the button, which ends at x 280, and the sentinel,
    // which starts at x 600.
    pointer_.MouseMove(board_->ClientToScreen(wxPoint(400, 250)));
    // The out state must come from leaving alone, as the mouse button is still held down.
    ASSERT_TRUE(wait_for([&] { return button->visual_state() == BUTTON_OUT; }));
    pointer_.MouseUp();
    // There is no event to wait for when nothing should happen, so the count is read only after
    // the queue has been worked off.
    ASSERT_TRUE(settle());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->visual_state(), BUTTON_OUT);

    // A plain click inside is reported once.
    pointer_.MouseMove(centre_of(*button));
    ASSERT_TRUE(wait_for([&] { return button->visual_state() == BUTTON_OVER; }));
    pointer_.MouseClick();
    ASSERT_TRUE(wait_for([&] { return clicks == 1; }));
    EXPECT_EQ(button->visual_state(), BUTTON_OUT);
    // The wait above ends at the first click; settling gives a duplicate the chance to show up
    // before the count is checked again.
    ASSERT_TRUE(settle());
    EXPECT_EQ(clicks, 1);
}

// The callback receives the index given to the constructor, here 7. From then on the tab holds its
// down state and ignores the mouse until its owner clears the selection.
TEST_F(WidgetMouse, TabSelectsOnceAndThenIgnoresTheMouse) {
    std::vector<int> selected;
    auto* tab = new layout_Tab(board_, wxSize(120, 120), 7, solid_bitmap(*wxWHITE), solid_bitmap(*wxLIGHT_GREY),
                               solid_bitmap(*wxCYAN), "Settings", 57, 92, *wxBLACK,
                               [&](int index) { selected.push_back(index); });
    tab->Move(20, 150);

    pointer_.MouseMove(centre_of(*tab));
    ASSERT_TRUE(wait_for([&] { return tab->visual_state() == BUTTON_OVER; }));
    pointer_.MouseDown();
    ASSERT_TRUE(wait_for([&] { return tab->visual_state() == BUTTON_DOWN; }));
    pointer_.MouseUp();
    ASSERT_TRUE(wait_for([&] { return !selected.empty(); }));
    EXPECT_EQ(selected, std::vector<int>{7});
    EXPECT_TRUE(tab->selected());

    // Selected: leaving, coming back and clicking change nothing.
    ASSERT_TRUE(settle());
    // Settling has moved the pointer off the tab, so an unselected tab would show its out state
    // here.
    EXPECT_EQ(tab->visual_state(), BUTTON_DOWN);
    pointer_.MouseMove(centre_of(*tab));
    pointer_.MouseClick();
    ASSERT_TRUE(settle());
    EXPECT_EQ(selected.size(), 1u);
    EXPECT_EQ(tab->visual_state(), BUTTON_DOWN);

    // Once the owner clears it, the tab reacts again.
    tab->set_selected(false);
    // The tab was still in its down state. Setting it to out first means that the over state
    // awaited below can only come from the pointer entering.
    tab->set_visual_state(BUTTON_OUT);
    pointer_.MouseMove(centre_of(*tab));
    ASSERT_TRUE(wait_for([&] { return tab->visual_state() == BUTTON_OVER; }));
    pointer_.MouseClick();
    ASSERT_TRUE(wait_for([&] { return selected.size() == 2; }));
}

TEST_F(WidgetMouse, TabPressedAndReleasedElsewhereSelectsNothing) {
    int selections = 0;
    // Empty bitmaps will do, since the test reads states and the callback, not pixels.
    auto* tab = new layout_Tab(board_, wxSize(120, 120), 0, wxBitmap(), wxBitmap(), wxBitmap(), "Date Time", 57, 92,
                               *wxBLACK, [&](int) { ++selections; });
    tab->Move(20, 150);
    pointer_.MouseMove(centre_of(*tab));
    ASSERT_TRUE(wait_for([&] { return tab->visual_state() == BUTTON_OVER; }));
    pointer_.MouseDown();
    ASSERT_TRUE(wait_for([&] { return tab->visual_state() == BUTTON_DOWN; }));
    // As with the sync button, the press needs time to settle or the leave event can be lost.
    hvx::testing::run_event_loop_for(100ms);
    pointer_.MouseMove(board_->ClientToScreen(wxPoint(400, 250)));
    ASSERT_TRUE(wait_for([&] { return tab->visual_state() == BUTTON_OUT; }));
    pointer_.MouseUp();
    ASSERT_TRUE(settle());
    EXPECT_EQ(selections, 0);
    EXPECT_FALSE(tab->selected());
}

// The click falls at (150, 60) inside the banner, above the link line at y 85, so the link opens
// from outside its text too.
TEST_F(WidgetMouse, BannerOpensItsLinkOnlyWhenItHasOne) {
    struct banner_case {
        const char* link;
        std::vector<wxString> opened;
    };
    const banner_case cases[] = {{"https://www.halvex.example/", {"https://www.halvex.example/"}}, {"", {}}};
    for (const auto& c : cases) {
        auto* banner = new layout_Banner(board_, wxSize(300, 120), wxBitmap(), "1.0.14.alpha", c.link,
                                         wxColour(28, 63, 149), wxPoint(10, 70), wxPoint(10, 85), wxPoint(150, 70),
                                         {"Version ", "Model ", "Firmware Version "});
        banner->Move(200, 20);
        std::vector<wxString> opened;
        // The opener records the address, so the test can compare it with the expected list.
        banner->set_link_opener([&](const wxString& address) { opened.push_back(address); });

        pointer_.MouseMove(centre_of(*banner));
        pointer_.MouseClick();
        // With an empty link nothing is ever reported, so settling is what shows that the click
        // has been handled.
        ASSERT_TRUE(settle());
        EXPECT_EQ(opened, c.opened) << "link '" << c.link << "'";
        // The next banner takes the same place, and this one's opener refers to a list that ends
        // with this round.
        banner->Destroy();
        park_pointer();
    }
}

}  // namespace
}  // namespace hvx::setup::testing
