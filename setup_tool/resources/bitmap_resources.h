#pragma once
// Bitmaps embedded in the program, looked up by their resource names
// ("IDR_BANNER", "IDR_SYNC_OUT", ...). The list, sizes and sources are in
// docs/artwork.md.

#include <wx/bitmap.h>
#include <wx/string.h>

namespace hvx::setup {

// The bitmap of that resource name (exact spelling); an invalid bitmap
// (IsOk() false) when the name is unknown. Decodes the embedded PNG on every
// call, so a widget keeps the bitmap it draws. User-interface thread only.
wxBitmap load_resource_bitmap(const wxString& name);

}  // namespace hvx::setup
