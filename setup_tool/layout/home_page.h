#pragma once
// The maker's home-page address shown in the banner's link and tooltip.

#include <wx/string.h>

namespace hvx::setup {

// Used unless the environment names another address.
inline constexpr const char* DEFAULT_HOME_PAGE = "https://www.halvex.example/";
// Environment variable that overrides the address (http or https only).
inline constexpr const char* HOME_PAGE_VARIABLE = "HVX_HOME_PAGE";

// The address in effect: the variable's value when it is an http(s) address,
// the default otherwise.
wxString home_page_address();

// Whether `address` may be handed to the browser: http:// or https:// with
// something after it and no control characters or spaces.
bool is_web_address(const wxString& address);

}  // namespace hvx::setup
