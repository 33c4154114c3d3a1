/*
 * Draws a page tab and turns a click on it into a call to the owner. Hover and press change the
 * image only while the tab is not selected; from then on the owner controls both the image and the
 * selected flag. Drawing and text_boxes place the caption from the same fitted line.
 */
#include "setup_tool/layout/layout_Tab.h"

#include "setup_tool/layout/erase_painting.h"

namespace hvx::setup {

// clang-format off
wxBEGIN_EVENT_TABLE(layout_Tab, wxPanel)
    EVT_ERASE_BACKGROUND(layout_Tab::on_erase_background)
    EVT_ENTER_WINDOW(layout_Tab::on_enter)
    EVT_LEAVE_WINDOW(layout_Tab::on_leave)
    EVT_LEFT_DOWN(layout_Tab::on_left_down)
    EVT_LEFT_UP(layout_Tab::on_left_up)
wxEND_EVENT_TABLE()
// clang-format on

layout_Tab::layout_Tab(wxWindow* parent, const wxSize& size, int tab_index, const wxBitmap& out,
                       const wxBitmap& over, const wxBitmap& down, const wxString& caption, int text_centre_x,
                       int text_top_y, const wxColour& text_colour, std::function<void(int)> on_select)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxNO_BORDER, "panel"),
      images_{out, over, down},
      caption_(caption),
      text_centre_x_(text_centre_x),
      text_top_y_(text_top_y),
      text_colour_(text_colour),
      on_select_(std::move(on_select)),
      tab_index_(tab_index) {}

void layout_Tab::set_visual_state(int state) {
    state_ = state;
    Refresh(true);
}

// Does not touch the image: the owner sets that with set_visual_state. Clearing the flag makes the
// tab react to the mouse again.
void layout_Tab::set_selected(bool selected) {
    selected_ = selected;
    Refresh(true);
}

void layout_Tab::on_enter(wxMouseEvent&) {
    if (!selected_)
        set_visual_state(BUTTON_OVER);
}

void layout_Tab::on_leave(wxMouseEvent&) {
    if (!selected_)
        set_visual_state(BUTTON_OUT);
}

void layout_Tab::on_left_down(wxMouseEvent&) {
    if (!selected_)
        set_visual_state(BUTTON_DOWN);
}

void layout_Tab::on_left_up(wxMouseEvent& event) {
    if (selected_ || !released_inside(*this, event))
        return;
    // The owner may switch pages and repaint this tab from inside the call.
    if (on_select_)
        on_select_(tab_index_);
    // Set after the call, so the tab ends up selected even if the owner cleared its flag in there.
    // No repaint is needed, as drawing does not read the flag.
    selected_ = true;
}

void layout_Tab::on_erase_background(wxEraseEvent& event) {
    paint_on_erase(*this, event, [this](wxDC& dc) {
        draw_bitmap_at_origin(dc, images_.for_state(state_));
        fitted_line shown = shown_caption();
        // Underlining is added after the fit, so text_boxes measures the caption without it.
        shown.font.SetUnderlined(state_ == BUTTON_OVER);
        dc.SetFont(shown.font);
        dc.SetTextForeground(text_colour_);
        wxSize extent = dc.GetTextExtent(shown.text);
        dc.DrawText(shown.text, text_centre_x_ - extent.GetWidth() / 2, text_top_y_);
    });
}

// Centred on the caption's x, as wide as the tab allows on both sides.
fitted_line layout_Tab::shown_caption() const {
    // The nearer edge decides, or a centred caption would run over it. With a width of 120 and the
    // centre at 57, half is min(57, 63) - 2 = 55, so the caption gets 110 pixels. In a very narrow
    // tab half can drop to zero or below; it is then taken as 1.
    const int half = std::min(text_centre_x_, GetSize().x - text_centre_x_) - CAPTION_MARGIN;
    return fit_line(*this, caption_, default_gui_font(), 2 * std::max(half, 1));
}

std::vector<placed_text> layout_Tab::text_boxes() const {
    const fitted_line shown = shown_caption();
    wxSize extent;
    GetTextExtent(shown.text, &extent.x, &extent.y, nullptr, nullptr, &shown.font);
    return {{shown.text, wxRect(wxPoint(text_centre_x_ - extent.x / 2, text_top_y_), extent)}};
}

}  // namespace hvx::setup
