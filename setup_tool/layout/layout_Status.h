#pragma once
// The connection and save status strip: a lamp bitmap per status state and
// one line of text. Pages choose what it shows (layout_Page::set_status).

#include "setup_tool/layout/erase_painting.h"
#include "setup_tool/layout/placed_text.h"
#include "setup_tool/layout/status_state.h"

#include <array>
#include <vector>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/panel.h>

namespace hvx::setup {

class layout_Status : public wxPanel {
public:
    // Bitmaps and texts are indexed by status state (status_state.h).
    layout_Status(wxWindow* parent, const wxSize& size, const std::array<wxBitmap, STATUS_STATE_COUNT>& bitmaps,
                  const std::array<wxString, STATUS_STATE_COUNT>& texts, int text_x, int text_y,
                  const wxColour& text_colour, int point_size);

    // Each setter repaints the strip.
    void set_state(int state);
    void set_shown_text(const wxString& text);

    int state() const { return state_; }
    const wxString& shown_text() const { return shown_text_; }
    // The strip's own text of a state; empty outside 0 to 4.
    wxString text_of_state(int state) const;
    // The shown text where the strip draws it.
    std::vector<placed_text> text_boxes() const;

private:
    static constexpr int TEXT_MARGIN = 4;
    wxFont text_font() const;
    fitted_line shown_line() const;
    void on_erase_background(wxEraseEvent& event);

    int state_ = STATUS_DISCONNECTED;
    std::array<wxBitmap, STATUS_STATE_COUNT> bitmaps_;
    std::array<wxString, STATUS_STATE_COUNT> texts_;
    int text_x_;
    int text_y_;
    wxColour text_colour_;
    int point_size_;
    wxString shown_text_;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace hvx::setup
