#pragma once
// The main window's sync button: a bitmap button whose width follows its
// caption (caption end + 15 pixels), 38 pixels high. A click is reported to
// the owner through a callback; after each paint a second callback lets the
// owner lay its row out again, since the width may have changed.

#include "setup_tool/layout/erase_painting.h"
#include "setup_tool/layout/placed_text.h"
#include "setup_tool/layout/state_bitmaps.h"

#include <functional>
#include <vector>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/panel.h>

namespace hvx::setup {

class layout_SyncButton : public wxPanel {
public:
    static constexpr int HEIGHT = 38;
    // Space kept right of the caption.
    static constexpr int CAPTION_MARGIN = 15;

    // The callbacks stand for the owner's member functions; either may be empty.
    layout_SyncButton(wxWindow* parent, const wxBitmap& out, const wxBitmap& over, const wxBitmap& down,
                      const wxString& caption, const wxColour& text_colour, int text_x, int text_y,
                      std::function<void()> on_click, std::function<void()> after_paint, int point_size);

    // Takes the caption and repaints; the width follows on that paint.
    void set_caption(const wxString& caption);
    // The widest the button may get; a longer caption gets a smaller font.
    void set_max_width(int width);
    const wxString& caption() const { return caption_; }
    int visual_state() const { return state_; }

    // The width the button takes for its caption, as the next paint sets it.
    int width_for_caption() const;
    // The caption where the button draws it.
    std::vector<placed_text> text_boxes() const;

private:
    void on_erase_background(wxEraseEvent& event);
    void on_enter(wxMouseEvent& event);
    void on_leave(wxMouseEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void set_state(int state);
    wxFont caption_font() const;
    // The caption and its font as drawn, within the widest the button may get.
    fitted_line shown_caption() const;

    int state_ = BUTTON_OUT;
    state_bitmaps images_;
    wxString caption_;
    wxColour text_colour_;
    int text_x_;
    int text_y_;
    std::function<void()> on_click_;
    std::function<void()> after_paint_;
    int point_size_;
    int max_width_ = 0;  // none

    wxDECLARE_EVENT_TABLE();
};

}  // namespace hvx::setup
