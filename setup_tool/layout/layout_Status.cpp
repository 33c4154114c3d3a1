/*
 * Draws a status strip: the lamp bitmap of the current state, with one line of text on top. State
 * and text are set separately; either setter stores its value and asks for a repaint, and the
 * erase handler then does the drawing. Drawing and text_boxes both go through shown_line, so the
 * reported box is measured from the same fitted text and font.
 */
#include "setup_tool/layout/layout_Status.h"

#include "setup_tool/layout/erase_painting.h"

namespace hvx::setup {

// clang-format off
wxBEGIN_EVENT_TABLE(layout_Status, wxPanel)
    EVT_ERASE_BACKGROUND(layout_Status::on_erase_background)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// Has to be checked before a state is cast to an index: -1 as std::size_t would be a huge one.
bool is_state(int state) { return state >= 0 && state < STATUS_STATE_COUNT; }

}  // namespace

layout_Status::layout_Status(wxWindow* parent, const wxSize& size,
                             const std::array<wxBitmap, STATUS_STATE_COUNT>& bitmaps,
                             const std::array<wxString, STATUS_STATE_COUNT>& texts, int text_x, int text_y,
                             const wxColour& text_colour, int point_size)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxNO_BORDER, "panel"),
      bitmaps_(bitmaps),
      texts_(texts),
      text_x_(text_x),
      text_y_(text_y),
      text_colour_(text_colour),
      point_size_(point_size),
      shown_text_(texts[STATUS_DISCONNECTED]) {}

// Changes the lamp but not the text, so a caller that wants both changed makes two calls. A value
// outside the table is stored as it is.
void layout_Status::set_state(int state) {
    state_ = state;
    Refresh(true);
}

void layout_Status::set_shown_text(const wxString& text) {
    shown_text_ = text;
    Refresh(true);
}

wxString layout_Status::text_of_state(int state) const {
    return is_state(state) ? texts_[static_cast<std::size_t>(state)] : wxString();
}

void layout_Status::on_erase_background(wxEraseEvent& event) {
    paint_on_erase(*this, event, [this](wxDC& dc) {
        // A state outside the table has no lamp; the text still shows.
        if (is_state(state_))
            draw_bitmap_at_origin(dc, bitmaps_[static_cast<std::size_t>(state_)]);
        const fitted_line shown = shown_line();
        dc.SetFont(shown.font);
        dc.SetTextForeground(text_colour_);
        dc.DrawText(shown.text, text_x_, text_y_);
    });
}

wxFont layout_Status::text_font() const {
    wxFont font = default_gui_font();
    font.SetPointSize(point_size_);
    return font;
}

// A long translation gets a smaller font rather than run past the strip.
fitted_line layout_Status::shown_line() const {
    // A strip 250 wide with its text at x 44 leaves 250 - 44 - 4 = 202 pixels.
    return fit_line(*this, shown_text_, text_font(), GetSize().x - text_x_ - TEXT_MARGIN);
}

std::vector<placed_text> layout_Status::text_boxes() const {
    const fitted_line shown = shown_line();
    wxSize extent;
    GetTextExtent(shown.text, &extent.x, &extent.y, nullptr, nullptr, &shown.font);
    return {{shown.text, wxRect(wxPoint(text_x_, text_y_), extent)}};
}

}  // namespace hvx::setup
