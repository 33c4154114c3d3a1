#pragma once
// Bitmaps embedded in the program, looked up by their resource names
// ("IDR_BANNER", "IDR_SYNC_OUT", ...).

#include <wx/bitmap.h>
#include <wx/string.h>

namespace hvx::setup {

// The bitmap of that resource name; an invalid bitmap (IsOk() false) when the
// name is unknown.
wxBitmap load_resource_bitmap(const wxString& name);

}  // namespace hvx::setup
