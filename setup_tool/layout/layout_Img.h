#pragma once
// A borderless panel that paints one bitmap at its origin (page border
// pieces, dialog decorations). A missing bitmap leaves a flat fill.

#include <wx/bitmap.h>
#include <wx/panel.h>

namespace hvx::setup {

class layout_Img : public wxPanel {
public:
    // Default position: the creator's sizer places it.
    layout_Img(wxWindow* parent, const wxSize& size, const wxBitmap& bitmap);

    const wxBitmap& bitmap() const { return bitmap_; }

private:
    void on_erase_background(wxEraseEvent& event);

    wxBitmap bitmap_;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace hvx::setup
