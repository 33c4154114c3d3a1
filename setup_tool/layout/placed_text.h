#pragma once
// A text a skinned widget draws and the box it covers, in the widget's own
// coordinates, measured with the font it is drawn in. Lets the owner and the
// tests see whether every text fits its widget and stays off its neighbours.

#include <wx/gdicmn.h>
#include <wx/string.h>

namespace hvx::setup {

struct placed_text {
    wxString text;
    wxRect box;
};

}  // namespace hvx::setup
