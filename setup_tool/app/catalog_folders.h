#pragma once
// Where the setup tool looks for its message catalogs, in order.

#include <wx/arrstr.h>
#include <wx/string.h>

namespace hvx::setup {

// "./lang" under the working directory first (where the installer puts them
// beside the program), then the installed catalogs relative to the program
// (<prefix>/bin -> <prefix>/share/hvx-cam/lang), then the build tree's
// (<build>/setup_tool/app -> <build>/setup_tool/lang). `program` is the
// program file's path.
wxArrayString catalog_prefixes(const wxString& program);

// The same for the running program.
wxArrayString catalog_prefixes();

}  // namespace hvx::setup
