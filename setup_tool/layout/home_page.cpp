#include "setup_tool/layout/home_page.h"

#include <wx/utils.h>

namespace hvx::setup {

bool is_web_address(const wxString& address) {
    wxString rest;
    if (!address.StartsWith("https://", &rest) && !address.StartsWith("http://", &rest))
        return false;
    if (rest.empty())
        return false;
    for (wxUniChar c : address) {
        if (c.GetValue() <= 0x20 || c.GetValue() == 0x7F)
            return false;
    }
    return true;
}

wxString home_page_address() {
    wxString configured;
    // Anything that is not a plain web address would be handed to the
    // system's opener as is, so it falls back to the default.
    if (wxGetEnv(HOME_PAGE_VARIABLE, &configured) && is_web_address(configured))
        return configured;
    return DEFAULT_HOME_PAGE;
}

}  // namespace hvx::setup
