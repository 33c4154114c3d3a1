#pragma once
// The setup tool's application object: stored preferences, language, main window.

#include <wx/app.h>

namespace hvx::setup {

class wxMorraPlayback : public wxApp {
public:
    bool OnInit() override;
};

// Catalogs live in "lang" under the working directory, else beside the
// installed or built program (catalog_folders.h).
inline constexpr const char* kCatalogPrefix = "./lang";

}  // namespace hvx::setup
