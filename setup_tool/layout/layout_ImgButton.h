#pragma once
// A bitmap button with an underlined caption (blue, red while hovered or
// pressed). A click emits a command event of the creator's type with id
// 1011, which travels up to the parent dialog. It takes the focus in tab
// order like a native button, shows it with a dotted frame round the
// caption, and Space or Return press it.

#include "setup_tool/layout/state_bitmaps.h"

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/panel.h>

namespace hvx::setup {

class layout_ImgButton : public wxPanel {
public:
    static constexpr int COMMAND_ID = 1011;

    layout_ImgButton(wxWindow* parent, const wxBitmap& out, const wxBitmap& over, const wxBitmap& down,
                     const wxPoint& pos, const wxSize& size, const wxString& caption, int text_x, int text_y,
                     wxEventType command_type);

    int visual_state() const { return state_; }
    const wxString& caption() const { return caption_; }
    wxEventType command_type() const { return command_type_; }

    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return true; }

    // Emits the button's command event, as a click does.
    void press();

private:
    void on_key_down(wxKeyEvent& event);
    void on_focus_changed(wxFocusEvent& event);
    void on_erase_background(wxEraseEvent& event);
    void on_enter(wxMouseEvent& event);
    void on_leave(wxMouseEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void set_state(int state);

    int state_ = BUTTON_OUT;
    state_bitmaps images_;
    wxString caption_;
    int text_x_;
    int text_y_;
    wxEventType command_type_;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace hvx::setup
