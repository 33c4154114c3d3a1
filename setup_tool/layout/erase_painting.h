#pragma once
// The skinned widgets draw everything while their background is erased.

#include <functional>
#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/event.h>
#include <wx/window.h>

namespace hvx::setup {

// Paints `window` on the erase event's device context, or, when the event
// carries none, on a client context clipped to the update region. The
// context is cleared with the window's background colour and set to draw
// text transparently before `draw` runs.
void paint_on_erase(wxWindow& window, wxEraseEvent& event, const std::function<void(wxDC&)>& draw);

// Draws `bitmap` opaque at the origin; a missing bitmap draws nothing.
void draw_bitmap_at_origin(wxDC& dc, const wxBitmap& bitmap);

// Whether a left-button release happened over the widget. Where the system
// hands the release to the window that saw the press (an implicit pointer
// grab), a press dragged out and released elsewhere is no click.
bool released_inside(const wxWindow& window, const wxMouseEvent& event);

// The system's default GUI font.
wxFont default_gui_font();

// A line of text a widget draws, made to fit a width: in `font`, or a smaller
// font down to 7 points, or at last cut short with an ellipsis.
struct fitted_line {
    wxString text;
    wxFont font;
};
fitted_line fit_line(const wxWindow& window, const wxString& text, const wxFont& font, int max_width);

}  // namespace hvx::setup
