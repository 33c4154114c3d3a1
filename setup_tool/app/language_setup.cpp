#include "setup_tool/app/language_setup.h"

#include <wx/log.h>

namespace hvx::setup {

void setup_language(wxLocale& locale, const wxString& code, const wxString& catalog_prefix) {
    setup_language(locale, code, wxArrayString(1, &catalog_prefix));
}

void setup_language(wxLocale& locale, const wxString& code, const wxArrayString& catalog_prefixes) {
    const wxLanguageInfo* info = wxLocale::FindLanguageInfo(code);
    bool initialised = false;
    if (info) {
        // wx reports its own failure to set the C locale; the user sees ours.
        wxLogNull quiet;
        initialised = locale.Init(info->Language, 0);
    }
    if (!initialised)
        wxLogWarning("This language is not supported by the system.");
    // A text that names no language has no catalog either: one warning is enough.
    if (!info)
        return;

    for (const wxString& prefix : catalog_prefixes)
        wxLocale::AddCatalogLookupPathPrefix(prefix);
    bool loaded;
    {
        wxLogNull quiet;
        loaded = locale.AddCatalog(code);
    }
    if (!loaded)
        wxLogError("Couldn't find/load the catalog for locale '%s'.", info->CanonicalName);
}

}  // namespace hvx::setup
