#include "setup_tool/app/main_frame_pages.h"

#include "setup_tool/app/main_frame_rules.h"
#include "setup_tool/layout/layout_Page.h"
#include "setup_tool/layout/layout_ScolledPanel.h"

#include <wx/frame.h>
#include <wx/translation.h>

namespace hvx::setup {

namespace {

// Stands in for a page whose class is not built yet: it keeps its kind and
// its status like any page.
class blank_page : public layout_Page {
public:
    blank_page(std::uint8_t kind, layout_Status* strip, const wxString& done, const wxString& not_synced,
               layout_SyncButton* button, const wxString& caption, layout_Tab* tab, layout_ScolledPanel* panel)
        : layout_Page(strip, done, not_synced, button, caption, tab, panel) {
        set_page_kind(kind);
    }
};

}  // namespace

page_set build_main_frame_pages(const page_context& context) {
    page_set pages;
    const main_frame_chrome& chrome = *context.chrome;
    for (int id = 0; id < PAGE_COUNT; ++id) {
        const page_id page = page_id(id);
        const page_values& values = page_values_of(page);
        auto* panel = new layout_ScolledPanel(values.scroll_step, context.frame, kPageVisibleWidth,
                                              kPageVisibleHeight, kPageVisibleWidth, kPageVisibleHeight);
        panel->Hide();
        layout_Tab* tab = chrome.tabs[tab_of_page(page)];
        pages[std::size_t(id)] = std::make_unique<blank_page>(
            kind_of_page(page), chrome.status_strip, wxGetTranslation(values.done_text),
            wxGetTranslation(values.not_synced_text), chrome.sync_button, wxGetTranslation(values.sync_caption), tab,
            panel);
    }
    return pages;
}

}  // namespace hvx::setup
