/*
 * Turns resource data into wx objects, a PNG into a bitmap and a table string into a wxString, and
 * gives an invalid bitmap or an empty string on failure.
 */
#include "updater/app/ui/kv_ui_resources.h"

#include "updater/app/kv_resource.h"
#include "updater/app/kv_resource_module.h"

#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/msgdlg.h>

namespace hvx::updater {

wxBitmap LoadResourceBitmap(const ResourceModule& module, const char* type, unsigned id) {
    auto bytes = module.Find(type, id, kLanguageInvariant);
    if (!bytes || bytes->empty())
        return wxBitmap();
    // wxImage decodes only formats with a registered handler; the lookup keeps repeated calls from
    // adding it again.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream stream(bytes->data(), bytes->size());
    wxImage image;
    wxLogNull quiet;  // a damaged picture is reported by the caller, not by a wx box
    if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG))
        return wxBitmap();
    return wxBitmap(image);
}

wxString LoadUiString(CKvResource& resource, int id) {
    std::string text;
    if (resource.LoadString(id, text) != 0) {
        // ShowMessage cannot be used here, since it loads its own captions through this function.
        wxMessageBox("failed to load string", wxEmptyString, wxOK);
        return wxEmptyString;
    }
    return ToWx(text);
}

}  // namespace hvx::updater
