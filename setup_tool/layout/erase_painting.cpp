/*
 * Shared drawing helpers for widgets that paint in their erase handler. The painter picks a device
 * context, prepares it and runs the widget's own drawing callback; the others draw a bitmap, test
 * a release and fit text to a width.
 */
#include "setup_tool/layout/erase_painting.h"

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

namespace hvx::setup {

namespace {

void prepare_and_draw(wxWindow& window, wxDC& dc, const std::function<void(wxDC&)>& draw) {
    // The brush must be set before Clear, which fills with it.
    dc.SetBackground(wxBrush(window.GetBackgroundColour()));
    dc.Clear();
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    draw(dc);
}

}  // namespace

void paint_on_erase(wxWindow& window, wxEraseEvent& event, const std::function<void(wxDC&)>& draw) {
    if (wxDC* dc = event.GetDC()) {
        prepare_and_draw(window, *dc, draw);
        return;
    }
    wxClientDC dc(&window);
    wxRect box = window.GetUpdateRegion().GetBox();
    // An empty update region sets no clipping, so the whole window is drawn.
    if (!box.IsEmpty())
        dc.SetClippingRegion(box);
    prepare_and_draw(window, dc, draw);
}

void draw_bitmap_at_origin(wxDC& dc, const wxBitmap& bitmap) {
    if (bitmap.IsOk())
        dc.DrawBitmap(bitmap, 0, 0, false);
}

bool released_inside(const wxWindow& window, const wxMouseEvent& event) {
    return window.GetClientRect().Contains(event.GetPosition());
}

wxFont default_gui_font() { return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT); }

}  // namespace hvx::setup

namespace hvx::setup {

namespace {

constexpr int SMALLEST_LINE_POINT_SIZE = 7;

int width_in(const wxWindow& window, const wxString& text, const wxFont& font) {
    int width = 0, height = 0;
    window.GetTextExtent(text, &width, &height, nullptr, nullptr, &font);
    return width;
}

}  // namespace

fitted_line fit_line(const wxWindow& window, const wxString& text, const wxFont& font, int max_width) {
    fitted_line line{text, font};
    // Shrinks one point at a time: a 9 point font is tried at 9, 8 and 7.
    while (width_in(window, text, line.font) > max_width && line.font.GetPointSize() > SMALLEST_LINE_POINT_SIZE)
        line.font.SetPointSize(line.font.GetPointSize() - 1);
    if (width_in(window, text, line.font) > max_width) {
        wxClientDC dc(const_cast<wxWindow*>(&window));
        // Ellipsize measures with the context's font, so the reduced font has to be selected
        // first.
        dc.SetFont(line.font);
        line.text = wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, max_width);
    }
    return line;
}

}  // namespace hvx::setup
