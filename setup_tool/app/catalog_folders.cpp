#include "setup_tool/app/catalog_folders.h"

#include "setup_tool/app/wxMorraPlayback.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

// Set by the install rules from the configured install folders.
#ifndef HVX_INSTALLED_CATALOGS
#define HVX_INSTALLED_CATALOGS "../share/hvx-cam/lang"
#endif

namespace hvx::setup {

wxArrayString catalog_prefixes(const wxString& program) {
    wxArrayString prefixes;
    prefixes.Add(kCatalogPrefix);
    if (program.empty())
        return prefixes;
    const wxString folder = wxFileName(program).GetPath();
    // "lang" beside the program is where the Windows package puts them, so a
    // start from a shortcut with another working folder still finds them.
    for (const char* relative : {"lang", HVX_INSTALLED_CATALOGS, "../lang"}) {
        wxFileName candidate = wxFileName::DirName(folder + wxFILE_SEP_PATH + relative);
        candidate.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
        prefixes.Add(candidate.GetPath());
    }
    return prefixes;
}

wxArrayString catalog_prefixes() { return catalog_prefixes(wxStandardPaths::Get().GetExecutablePath()); }

}  // namespace hvx::setup
