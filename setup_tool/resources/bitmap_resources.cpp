#include "setup_tool/resources/bitmap_resources.h"

#include "setup_tool/resources/embedded_images.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <algorithm>

namespace hvx::setup {

namespace {

// wx decodes PNG only once its handler is registered; the application may or
// may not have done so already.
void ensure_png_handler() {
    static const bool registered = [] {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        return true;
    }();
    (void)registered;
}

// The widgets draw their bitmaps opaque, as 24-bit images; the renderer writes
// an alpha channel even when every pixel is opaque.
void drop_opaque_alpha(wxImage& image) {
    if (!image.HasAlpha())
        return;
    const unsigned char* alpha = image.GetAlpha();
    const long count = long(image.GetWidth()) * image.GetHeight();
    if (std::all_of(alpha, alpha + count, [](unsigned char a) { return a == 255; }))
        image.ClearAlpha();
}

}  // namespace

wxBitmap load_resource_bitmap(const wxString& name) {
    const artwork::embedded_image* embedded = artwork::find_embedded_image(name.utf8_string());
    if (!embedded)
        return wxBitmap();
    ensure_png_handler();
    wxMemoryInputStream stream(embedded->data, *embedded->size);
    wxImage image;
    if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG))
        return wxBitmap();
    drop_opaque_alpha(image);
    return wxBitmap(image);
}

}  // namespace hvx::setup
