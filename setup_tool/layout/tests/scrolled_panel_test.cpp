// The page panel under real wx scrolling: row steps by wheel and scroll bar,
// the step table of a multi-line last row, and the content-height rounding.

#include "setup_tool/layout/layout_ScolledPanel.h"
#include "setup_tool/layout/tests/widget_test_frame.h"

namespace hvx::setup::testing {
namespace {

// Feeds events straight to the panel's handler, so each one has been dealt with when the helper
// returns and no waiting is needed. The tests can therefore check the position on the next line.
class ScrolledPanel : public WidgetFrame {
protected:
    layout_ScolledPanel* make_panel(int step, int content_height) {
        // The board is the parent and deletes the panel with the frame, so tests don't delete it.
        auto* panel = new layout_ScolledPanel(step, board_, 510, 384, 0, 384);
        panel->SetClientSize(510, 384);
        panel->set_content_height(content_height);
        return panel;
    }

    // A settings panel of ten positions whose last row spans three lines.
    layout_ScolledPanel* make_panel_with_long_last_row() {
        // Nine steps of 48 beyond the visible 384 make last_position 9, that is, positions 0 to 9.
        layout_ScolledPanel* panel = make_panel(48, 384 + 9 * 48);
        // The table needs an entry for position 0 as well, hence the + 1. It has to be built after
        // the content height is set, because that decides last_position.
        scroll_step_table table = make_step_table(panel->last_position() + 1);
        span_last_row(table, 3);
        panel->set_step_table(std::move(table));
        return panel;
    }

    // With a delta of 120, a rotation of 120 is one notch; negative values scroll down.
    static void wheel(layout_ScolledPanel& panel, int rotation) {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.SetEventObject(&panel);
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        event.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
        panel.GetEventHandler()->ProcessEvent(event);
    }

    // The position matters for the thumb events; the tests pass 0 with the arrow, page, top and
    // bottom events.
    static void scroll_bar(layout_ScolledPanel& panel, wxEventType type, int position) {
        wxScrollWinEvent event(type, position, wxVERTICAL);
        event.SetEventObject(&panel);
        panel.GetEventHandler()->ProcessEvent(event);
    }

    // The panel's own position and where the toolkit really scrolled agree.
    static int shown_row(const layout_ScolledPanel& panel) {
        // These checks run on each call, so reading the row also proves that the toolkit followed.
        // They are EXPECT because ASSERT can't be used in a function that returns a value.
        EXPECT_EQ(panel.GetViewStart().y, panel.y_position());
        EXPECT_EQ(panel.GetViewStart().x, 0);
        return panel.y_position();
    }
};

TEST_F(ScrolledPanel, StartsAtTheTopWithItsContentRoundedToWholeRows) {
    auto* panel = make_panel(48, 400);
    EXPECT_EQ(panel->GetName(), "panel");
    EXPECT_EQ(panel->last_position(), 1);
    EXPECT_EQ(panel->content_height(), 432);
    EXPECT_EQ(panel->GetVirtualSize().y, 432);
    int x_rate = 0;
    int y_rate = 0;
    panel->GetScrollPixelsPerUnit(&x_rate, &y_rate);
    EXPECT_EQ(x_rate, 1);
    // One vertical scroll unit is a whole row, which is why GetViewStart().y can be compared
    // directly with a row position.
    EXPECT_EQ(y_rate, 48);
    EXPECT_EQ(shown_row(*panel), 0);
    EXPECT_EQ(panel->step_table(), nullptr);
}

TEST_F(ScrolledPanel, WheelMovesOneRowAndStopsAtBothEnds) {
    auto* panel = make_panel(128, 384 + 2 * 128);
    ASSERT_EQ(panel->last_position(), 2);
    struct notch {
        int rotation;
        int row;
    };
    // The notches act on one panel, so each expected row depends on those before it: from 0 to 1,
    // 2, 2 again at the end, then 1, 0 and 0 again at the start.
    const notch notches[] = {{-120, 1}, {-240, 2}, {-120, 2}, {120, 1}, {120, 0}, {120, 0}};
    for (const auto& n : notches) {
        wheel(*panel, n.rotation);
        EXPECT_EQ(shown_row(*panel), n.row) << "after rotation " << n.rotation;
    }
}

TEST_F(ScrolledPanel, ContentThatFitsNeverScrolls) {
    auto* panel = make_panel(48, 200);
    EXPECT_EQ(panel->last_position(), 0);
    // A request of 200 is raised to the visible 384, leaving position 0 as the only one, so even a
    // jump to the bottom goes nowhere.
    EXPECT_EQ(panel->content_height(), 384);
    wheel(*panel, -120);
    scroll_bar(*panel, wxEVT_SCROLLWIN_BOTTOM, 0);
    EXPECT_EQ(shown_row(*panel), 0);
}

TEST_F(ScrolledPanel, LongLastRowIsEnteredAndLeftInOneWheelNotch) {
    auto* panel = make_panel_with_long_last_row();
    ASSERT_EQ(panel->last_position(), 9);
    // Position 6 is the last plain row before the block of 7 to 9, so one notch down adds 3 and
    // one notch up from 9 takes 3 off.
    panel->scroll_to_position(6);
    wheel(*panel, -120);
    EXPECT_EQ(shown_row(*panel), 9);
    wheel(*panel, -120);
    EXPECT_EQ(shown_row(*panel), 9);
    wheel(*panel, 120);
    EXPECT_EQ(shown_row(*panel), 6);
    wheel(*panel, 120);
    EXPECT_EQ(shown_row(*panel), 5);
}

TEST_F(ScrolledPanel, ScrollBarStepsThroughTheTable) {
    auto* panel = make_panel_with_long_last_row();
    struct bar_event {
        const char* what;
        wxEventType type;
        int position;
        int row;
    };
    // The order matters, since each event starts from the row the previous one left. The thumb at
    // 8 moves 4 to 5, 6 and then 9; the thumb at 7 is then only 2 rows away from 9, less than the
    // step of 3, and is ignored.
    const bar_event events[] = {
        {"thumb to a plain row", wxEVT_SCROLLWIN_THUMBTRACK, 4, 4},
        {"same position", wxEVT_SCROLLWIN_THUMBRELEASE, 4, 4},
        {"thumb into the last row's block", wxEVT_SCROLLWIN_THUMBTRACK, 8, 9},
        {"thumb inside the block is ignored", wxEVT_SCROLLWIN_THUMBTRACK, 7, 9},
        {"thumb out of the block", wxEVT_SCROLLWIN_THUMBTRACK, 6, 6},
        {"thumb one line into the block is ignored", wxEVT_SCROLLWIN_THUMBTRACK, 7, 6},
        {"arrow down enters the block", wxEVT_SCROLLWIN_LINEDOWN, 0, 9},
        {"arrow up leaves it", wxEVT_SCROLLWIN_LINEUP, 0, 6},
        {"page up", wxEVT_SCROLLWIN_PAGEUP, 0, 5},
        {"top", wxEVT_SCROLLWIN_TOP, 0, 0},
        {"bottom", wxEVT_SCROLLWIN_BOTTOM, 0, 9},
    };
    for (const auto& e : events) {
        scroll_bar(*panel, e.type, e.position);
        EXPECT_EQ(shown_row(*panel), e.row) << e.what;
    }
}

TEST_F(ScrolledPanel, ShrinkingTheContentPullsThePositionBack) {
    auto* panel = make_panel(48, 384 + 5 * 48);
    panel->scroll_to_position(5);
    // Position 5 no longer exists once the last one is 2, so setting the height must also move the
    // panel and the toolkit's view back to 2.
    panel->set_content_height(384 + 2 * 48);
    EXPECT_EQ(panel->last_position(), 2);
    EXPECT_EQ(shown_row(*panel), 2);
    panel->scroll_to_position(-3);
    EXPECT_EQ(shown_row(*panel), 0);
}

}  // namespace
}  // namespace hvx::setup::testing
