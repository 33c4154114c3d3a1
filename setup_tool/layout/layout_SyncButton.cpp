/*
 * Runs a bitmap button that sizes itself to its caption. Mouse events set the visual state, and
 * the repaint this asks for draws the matching image. The same paint fits the caption, fixes the
 * button's minimum and maximum size from it, and then calls the owner, so a new caption or width
 * limit takes effect on the next paint and not in the setter.
 */
#include "setup_tool/layout/layout_SyncButton.h"

#include "setup_tool/layout/erase_painting.h"

#include <wx/dcclient.h>

namespace hvx::setup {

// clang-format off
wxBEGIN_EVENT_TABLE(layout_SyncButton, wxPanel)
    EVT_ERASE_BACKGROUND(layout_SyncButton::on_erase_background)
    EVT_ENTER_WINDOW(layout_SyncButton::on_enter)
    EVT_LEAVE_WINDOW(layout_SyncButton::on_leave)
    EVT_LEFT_DOWN(layout_SyncButton::on_left_down)
    EVT_LEFT_UP(layout_SyncButton::on_left_up)
wxEND_EVENT_TABLE()
// clang-format on

layout_SyncButton::layout_SyncButton(wxWindow* parent, const wxBitmap& out, const wxBitmap& over,
                                     const wxBitmap& down, const wxString& caption, const wxColour& text_colour,
                                     int text_x, int text_y, std::function<void()> on_click,
                                     std::function<void()> after_paint, int point_size)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER, "panel"),
      images_{out, over, down},
      caption_(caption),
      text_colour_(text_colour),
      text_x_(text_x),
      text_y_(text_y),
      on_click_(std::move(on_click)),
      after_paint_(std::move(after_paint)),
      point_size_(point_size) {}

void layout_SyncButton::set_caption(const wxString& caption) {
    caption_ = caption;
    Refresh(true);
}

wxFont layout_SyncButton::caption_font() const {
    wxFont font = default_gui_font();
    font.SetPointSize(point_size_);
    font.SetUnderlined(true);
    return font;
}

void layout_SyncButton::set_max_width(int width) {
    max_width_ = width;
    Refresh(true);
}

fitted_line layout_SyncButton::shown_caption() const {
    // Without a limit the caption keeps its full size and the button grows with it.
    if (max_width_ <= 0)
        return {caption_, caption_font()};
    // A limit of 200 with the caption at x 44 leaves 200 - 44 - 15 = 141 pixels for the text.
    return fit_line(*this, caption_, caption_font(), max_width_ - text_x_ - CAPTION_MARGIN);
}

int layout_SyncButton::width_for_caption() const {
    const fitted_line shown = shown_caption();
    wxCoord width = 0;
    wxCoord height = 0;
    GetTextExtent(shown.text, &width, &height, nullptr, nullptr, &shown.font);
    return text_x_ + width + CAPTION_MARGIN;
}

std::vector<placed_text> layout_SyncButton::text_boxes() const {
    const fitted_line shown = shown_caption();
    wxSize extent;
    GetTextExtent(shown.text, &extent.x, &extent.y, nullptr, nullptr, &shown.font);
    return {{shown.text, wxRect(wxPoint(text_x_, text_y_), extent)}};
}

void layout_SyncButton::set_state(int state) {
    state_ = state;
    Refresh(true);
}

void layout_SyncButton::on_enter(wxMouseEvent&) { set_state(BUTTON_OVER); }
void layout_SyncButton::on_leave(wxMouseEvent&) { set_state(BUTTON_OUT); }
void layout_SyncButton::on_left_down(wxMouseEvent&) { set_state(BUTTON_DOWN); }

// The click callback must leave the button alive, since set_state still runs on it afterwards. A
// release outside the button is no click but resets the image too.
void layout_SyncButton::on_left_up(wxMouseEvent& event) {
    if (on_click_ && released_inside(*this, event))
        on_click_();
    set_state(BUTTON_OUT);
}

void layout_SyncButton::on_erase_background(wxEraseEvent& event) {
    paint_on_erase(*this, event, [this](wxDC& dc) {
        const fitted_line shown = shown_caption();
        dc.SetFont(shown.font);
        dc.SetTextForeground(text_colour_);
        // Same sum as width_for_caption, and the two must stay equal: a caption 100 wide at x 44
        // gives 44 + 100 + 15 = 159. Setting minimum and maximum alike keeps a sizer from
        // stretching or squeezing the button.
        wxSize size(text_x_ + dc.GetTextExtent(shown.text).GetWidth() + CAPTION_MARGIN, HEIGHT);
        SetMinSize(size);
        SetMaxSize(size);
        draw_bitmap_at_origin(dc, images_.for_state(state_));
        dc.DrawText(shown.text, text_x_, text_y_);
    });
    // Called once the new size limits are set, so the owner can lay out with them. It runs after
    // every paint, so a callback that calls set_caption each time would keep the button
    // repainting.
    if (after_paint_)
        after_paint_();
}

}  // namespace hvx::setup
