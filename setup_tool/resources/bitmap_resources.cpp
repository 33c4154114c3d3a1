#include "setup_tool/resources/bitmap_resources.h"

namespace hvx::setup {

// Placeholder until the artwork is embedded: every name is unknown.
wxBitmap load_resource_bitmap(const wxString&) { return wxBitmap(); }

}  // namespace hvx::setup
