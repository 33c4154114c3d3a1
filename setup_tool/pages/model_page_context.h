#pragma once
// What the main window hands every settings and profiles page it builds: its
// shared widgets, the bridge that sends blocks, the language object, and the
// page's captions and scroll step.

#include <wx/string.h>

class wxWindow;
class wxLocale;

namespace hvx::setup {

class app_module_bridge;
class layout_Status;
class layout_SyncButton;
class layout_Tab;

struct model_page_context {
    wxWindow* main_window = nullptr;  // parent of the page's panel
    layout_Status* status_strip = nullptr;
    layout_SyncButton* sync_button = nullptr;
    layout_Tab* tab = nullptr;            // the Settings tab
    app_module_bridge* bridge = nullptr;  // receives what `sync` sends; none: sync sends nothing
    wxLocale* locale = nullptr;           // decides the language-dependent columns
};

struct page_descriptor {
    wxString sync_caption;
    wxString done_text;        // status state 3
    wxString not_synced_text;  // status state 4
    int scroll_step = 48;
};

// Translated when called, so call them after the language is set.
page_descriptor settings_page_descriptor();
page_descriptor profiles_page_descriptor();

}  // namespace hvx::setup
