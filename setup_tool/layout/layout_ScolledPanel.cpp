/*
 * Scrolls its content vertically in whole steps, optionally guided by a step table. Wheel and
 * scroll bar events are turned into a target position, and one method clamps it, stores it and
 * moves the view. A change of content height recomputes the last position, which bounds all later
 * moves.
 */
#include "setup_tool/layout/layout_ScolledPanel.h"

#include <algorithm>

namespace hvx::setup {

// clang-format off
wxBEGIN_EVENT_TABLE(layout_ScolledPanel, wxScrolled<wxPanel>)
    EVT_MOUSEWHEEL(layout_ScolledPanel::on_mouse_wheel)
    EVT_SCROLLWIN(layout_ScolledPanel::on_scroll)
wxEND_EVENT_TABLE()
// clang-format on

layout_ScolledPanel::layout_ScolledPanel(int step, wxWindow* parent, int visible_width, int visible_height,
                                         int content_width, int content_height)
    : wxScrolled<wxPanel>(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                          wxNO_BORDER | wxHSCROLL | wxVSCROLL, "panel"),
      visible_width_(visible_width),
      visible_height_(visible_height),
      content_width_(content_width),
      step_(step) {
    // One vertical scroll unit is step_ pixels, so the positions kept here count steps: with a
    // step of 20, position 3 starts 60 pixels down.
    SetScrollRate(1, step_);
    set_content_height(content_height);
    Scroll(0, 0);
}

layout_ScolledPanel::~layout_ScolledPanel() = default;

void layout_ScolledPanel::set_content_height(int height) {
    content_extent extent = round_content_height(visible_height_, step_, height);
    last_position_ = extent.last_position;
    content_height_ = extent.content_height;
    SetVirtualSize(content_width_, content_height_);
    // Shorter content can leave the view past its end: position 12 with a new last position of 8
    // is pulled back to 8.
    if (y_position_ > last_position_)
        scroll_to_position(last_position_);
}

void layout_ScolledPanel::set_step_table(scroll_step_table table) {
    // An empty table is kept as a null pointer, which is what the step functions then receive.
    if (table.empty())
        table_.reset();
    else
        table_ = std::make_unique<scroll_step_table>(std::move(table));
}

void layout_ScolledPanel::scroll_to_position(int y) {
    // With a last position of 8, a request for 11 gives 8 and one for -2 gives 0.
    y_position_ = std::clamp(y, 0, last_position_);
    Scroll(x_position_, y_position_);
}

void layout_ScolledPanel::put_away(wxWindow* child) {
    // The hidden holder is made on first use as a child of the panel's parent, which destroys it
    // along with its other children.
    if (put_away_ == nullptr) {
        put_away_ = new wxWindow(GetParent(), wxID_ANY, wxDefaultPosition, wxSize(1, 1), 0, "panel");
        put_away_->Hide();
    }
    // Read before the child changes parent and set again afterwards, so it keeps its coordinates.
    const wxPoint position = child->GetPosition();
    child->Hide();
    child->Reparent(put_away_);
    child->Move(position);
}

void layout_ScolledPanel::on_mouse_wheel(wxMouseEvent& event) {
    scroll_to_position(wheel_position(y_position_, last_position_, event.GetWheelRotation(), table_.get()));
}

void layout_ScolledPanel::on_scroll(wxScrollWinEvent& event) {
    // Handled here and not skipped: the toolkit's own handling would jump to
    // the event's position and bypass the row steps.
    if (event.GetOrientation() != wxVERTICAL)
        return;
    // Arrow and page clicks ask for one step (the toolkits disagree on the
    // position such events carry); the thumb asks for its own position.
    scroll_step here = step_at(table_.get(), y_position_);
    wxEventType type = event.GetEventType();
    int target = event.GetPosition();
    if (type == wxEVT_SCROLLWIN_TOP)
        target = 0;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        target = last_position_;
    else if (type == wxEVT_SCROLLWIN_LINEUP || type == wxEVT_SCROLLWIN_PAGEUP)
        target = y_position_ - std::max(here.up, 1);
    else if (type == wxEVT_SCROLLWIN_LINEDOWN || type == wxEVT_SCROLLWIN_PAGEDOWN)
        target = y_position_ + std::max(here.down, 1);
    std::optional<int> moved = scrollbar_position(y_position_, last_position_, target, table_.get());
    // No value means the view stays where it is.
    if (moved)
        scroll_to_position(*moved);
}

}  // namespace hvx::setup
