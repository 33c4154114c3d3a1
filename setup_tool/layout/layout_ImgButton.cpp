/*
 * Turns mouse and key input into a visual state and a command event. Mouse handlers change the
 * state and request a repaint, and the erase handler draws the matching image, caption and focus
 * frame. A release inside the button and the press keys end in the same method, so the parent gets
 * the same event from both.
 */
#include "setup_tool/layout/layout_ImgButton.h"

#include "setup_tool/layout/erase_painting.h"

namespace hvx::setup {

// clang-format off
wxBEGIN_EVENT_TABLE(layout_ImgButton, wxPanel)
    EVT_ERASE_BACKGROUND(layout_ImgButton::on_erase_background)
    EVT_ENTER_WINDOW(layout_ImgButton::on_enter)
    EVT_LEAVE_WINDOW(layout_ImgButton::on_leave)
    EVT_LEFT_DOWN(layout_ImgButton::on_left_down)
    EVT_LEFT_UP(layout_ImgButton::on_left_up)
    EVT_KEY_DOWN(layout_ImgButton::on_key_down)
    EVT_SET_FOCUS(layout_ImgButton::on_focus_changed)
    EVT_KILL_FOCUS(layout_ImgButton::on_focus_changed)
wxEND_EVENT_TABLE()
// clang-format on

layout_ImgButton::layout_ImgButton(wxWindow* parent, const wxBitmap& out, const wxBitmap& over,
                                   const wxBitmap& down, const wxPoint& pos, const wxSize& size,
                                   const wxString& caption, int text_x, int text_y, wxEventType command_type)
    : wxPanel(parent, wxID_ANY, pos, size, wxNO_BORDER, "panel"),
      images_{out, over, down},
      caption_(caption),
      text_x_(text_x),
      text_y_(text_y),
      command_type_(command_type) {}

void layout_ImgButton::set_state(int state) {
    state_ = state;
    Refresh(true);
}

void layout_ImgButton::on_enter(wxMouseEvent&) { set_state(BUTTON_OVER); }
void layout_ImgButton::on_leave(wxMouseEvent&) { set_state(BUTTON_OUT); }
void layout_ImgButton::on_left_down(wxMouseEvent&) { set_state(BUTTON_DOWN); }

void layout_ImgButton::on_left_up(wxMouseEvent& event) {
    // The state is reset before the command goes out, so its handler already finds the button
    // released.
    set_state(BUTTON_OUT);
    if (released_inside(*this, event))
        press();
}

void layout_ImgButton::press() {
    wxCommandEvent command(command_type_, COMMAND_ID);
    // All these buttons share one command id, so the event object is what tells a handler which
    // one was pressed.
    command.SetEventObject(this);
    GetEventHandler()->ProcessEvent(command);
}

void layout_ImgButton::on_key_down(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
    case WXK_SPACE:
    // Return arrives here because the dialog's key hook passes it on while a button of this class
    // has the focus.
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        press();
        break;
    default:
        event.Skip();  // Tab and the rest go on to the dialog's navigation
    }
}

void layout_ImgButton::on_focus_changed(wxFocusEvent& event) {
    Refresh(true);
    // Skipping lets the toolkit do its own focus handling as well.
    event.Skip();
}

void layout_ImgButton::on_erase_background(wxEraseEvent& event) {
    paint_on_erase(*this, event, [this](wxDC& dc) {
        draw_bitmap_at_origin(dc, images_.for_state(state_));
        wxFont font = default_gui_font();
        font.SetUnderlined(true);
        font.SetPointSize(font.GetPointSize() + 2);
        dc.SetFont(font);
        // Any state other than over or down counts as out and gives a blue caption.
        const wxColour colour = image_of_state(state_) == BUTTON_OUT ? wxColour(0, 0, 255) : wxColour(255, 0, 0);
        dc.SetTextForeground(colour);
        dc.DrawText(caption_, text_x_, text_y_);
        // The focus mark: a dotted frame round the caption, in its colour.
        if (HasFocus()) {
            const wxSize text = dc.GetTextExtent(caption_);
            dc.SetPen(wxPen(colour, 1, wxPENSTYLE_DOT));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            // Leaves 3 pixels at the sides and 2 above and below: a 60 by 16 caption at (10, 8)
            // gets a 66 by 20 frame at (7, 6). The transparent brush keeps it from covering the
            // caption.
            dc.DrawRectangle(text_x_ - 3, text_y_ - 2, text.x + 6, text.y + 4);
        }
    });
}

}  // namespace hvx::setup
