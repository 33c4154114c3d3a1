#pragma once
// The scrolling panel that holds one page's controls. It scrolls vertically
// in fixed steps (one settings row or one profile row), by the wheel and by
// the scroll bar, optionally through a step table that lets a multi-line
// last row be entered and left in one move.

#include "setup_tool/layout/scroll_steps.h"

#include <memory>
#include <wx/panel.h>
#include <wx/scrolwin.h>

namespace hvx::setup {

class layout_ScolledPanel : public wxScrolled<wxPanel> {
public:
    // `step` is the row height in pixels; the visible size is the client area
    // the page is laid out for, the content size its virtual size.
    layout_ScolledPanel(int step, wxWindow* parent, int visible_width, int visible_height, int content_width,
                        int content_height);
    ~layout_ScolledPanel() override;

    // Rounds `height` to a step boundary, recomputes the last position and
    // sets the virtual size.
    void set_content_height(int height);

    // The panel keeps the table; pass an empty table to go back to plain
    // one-row steps.
    void set_step_table(scroll_step_table table);
    const scroll_step_table* step_table() const { return table_.get(); }

    // Moves to row `y` (kept between 0 and the last position) and scrolls there.
    void scroll_to_position(int y);

    // Hides a child of the panel for good. GTK complains about every hidden
    // child on each scroll, so the child moves to a hidden window beside the
    // panel, keeping its position there.
    void put_away(wxWindow* child);

    int step() const { return step_; }
    int x_position() const { return x_position_; }
    int y_position() const { return y_position_; }
    int last_position() const { return last_position_; }
    int visible_width() const { return visible_width_; }
    int visible_height() const { return visible_height_; }
    int content_width() const { return content_width_; }
    int content_height() const { return content_height_; }

private:
    void on_mouse_wheel(wxMouseEvent& event);
    void on_scroll(wxScrollWinEvent& event);

    int x_position_ = 0;
    int y_position_ = 0;
    int visible_width_;
    int visible_height_;
    int content_width_;
    int content_height_ = 0;
    int step_;
    int last_position_ = 0;
    std::unique_ptr<scroll_step_table> table_;
    // Child of the panel's parent, never shown; goes with that parent.
    wxWindow* put_away_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace hvx::setup
