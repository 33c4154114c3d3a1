#pragma once
// Sets up the user-interface language and its message catalog.

#include <wx/arrstr.h>
#include <wx/intl.h>
#include <wx/string.h>

namespace hvx::setup {

// Initialises `locale` for the language code and loads the catalog named after
// it from `catalog_prefix`. Failures are logged (a warning for an unknown or
// unsupported language, an error for a missing catalog) and never stop start-up.
void setup_language(wxLocale& locale, const wxString& code, const wxString& catalog_prefix);

// The same, looking in each prefix in turn (the first that holds the catalog wins).
void setup_language(wxLocale& locale, const wxString& code, const wxArrayString& catalog_prefixes);

}  // namespace hvx::setup
