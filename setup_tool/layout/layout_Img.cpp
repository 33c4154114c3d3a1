/*
 * Paints a single bitmap from the erase handler through the shared painting helper, which first
 * clears the panel to its background colour, so uncovered areas show that colour.
 */
#include "setup_tool/layout/layout_Img.h"

#include "setup_tool/layout/erase_painting.h"

namespace hvx::setup {

// clang-format off
wxBEGIN_EVENT_TABLE(layout_Img, wxPanel)
    EVT_ERASE_BACKGROUND(layout_Img::on_erase_background)
wxEND_EVENT_TABLE()
// clang-format on

layout_Img::layout_Img(wxWindow* parent, const wxSize& size, const wxBitmap& bitmap)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxNO_BORDER, "panel"), bitmap_(bitmap) {}

void layout_Img::on_erase_background(wxEraseEvent& event) {
    paint_on_erase(*this, event, [this](wxDC& dc) { draw_bitmap_at_origin(dc, bitmap_); });
}

}  // namespace hvx::setup
