#pragma once
// The main window's skinned chrome: banner, tab column, page frame with the
// status strip and the sync button, and the page area the shown page's panel
// goes into. Built once into the frame's sizers.

#include <array>
#include <functional>
#include <wx/string.h>

class wxBoxSizer;
class wxFrame;

namespace hvx::setup {

class layout_Banner;
class layout_Status;
class layout_SyncButton;
class layout_Tab;

// What the chrome calls back into its owner.
struct chrome_callbacks {
    std::function<void()> sync_clicked;
    std::function<void()> sync_painted;   // the button may have changed its width
    std::function<void(int)> tab_selected;  // receives the tab's page id
};

struct main_frame_chrome {
    wxBoxSizer* page_area = nullptr;  // holds the shown page's panel
    wxBoxSizer* top_row = nullptr;    // status strip and sync button
    layout_Banner* banner = nullptr;
    layout_Status* status_strip = nullptr;
    layout_SyncButton* sync_button = nullptr;
    // Indexed by page_tab: Date Time, Option, Settings.
    std::array<layout_Tab*, 3> tabs{};
};

// `language` is the canonical name of the user-interface language; German
// and French get smaller text on the strip and the button. The Settings tab
// starts on `settings_page`.
main_frame_chrome build_main_frame_chrome(wxFrame* frame, const wxString& language, int settings_page,
                                          const chrome_callbacks& callbacks);

// Point size and text origin of the status strip and the sync button.
struct chrome_text_metrics {
    int point_size;
    int text_x;
    int status_text_y;
    int sync_text_y;
};
chrome_text_metrics chrome_text_metrics_for(const wxString& language);

}  // namespace hvx::setup
