#include "setup_tool/app/main_frame_pages.h"

#include "setup_tool/app/main_frame_rules.h"
#include "setup_tool/layout/layout_ScolledPanel.h"
#include "setup_tool/pages/app_pageOption.h"
#include "setup_tool/pages/app_pageTime.h"
#include "setup_tool/pages/model_pages.h"

#include <wx/frame.h>
#include <wx/translation.h>

namespace hvx::setup {

namespace {

// The frame is the panel's wx parent and so deletes it. Hidden at first, because a page can be
// built while another one is shown.
layout_ScolledPanel* new_page_panel(wxFrame* frame, int step) {
    auto* panel =
        new layout_ScolledPanel(step, frame, kPageVisibleWidth, kPageVisibleHeight, kPageVisibleWidth, kPageVisibleHeight);
    panel->Hide();
    return panel;
}

model_page_context model_context_of(const page_context& context) {
    const main_frame_chrome& chrome = *context.chrome;
    model_page_context model_context;
    model_context.main_window = context.frame;
    model_context.status_strip = chrome.status_strip;
    model_context.sync_button = chrome.sync_button;
    model_context.tab = chrome.tabs[TAB_SETTINGS];
    model_context.bridge = context.bridge;
    model_context.locale = context.locale;
    return model_context;
}

// Holds a page's status with the page's own texts until the page is built.
std::unique_ptr<layout_Page> stand_in(page_id id, const page_context& context) {
    const main_frame_chrome& chrome = *context.chrome;
    if (is_model_page(id)) {
        const page_descriptor d = settings_page_descriptor();  // the profiles pages' texts are the same
        // Null stands where a built page passes its panel, so no window is created for a page
        // nobody has opened.
        return std::make_unique<layout_Page>(chrome.status_strip, d.done_text, d.not_synced_text, chrome.sync_button,
                                             d.sync_caption, chrome.tabs[TAB_SETTINGS], nullptr);
    }
    const page_values& values = page_values_of(id);
    return std::make_unique<layout_Page>(chrome.status_strip, wxGetTranslation(values.done_text),
                                         wxGetTranslation(values.not_synced_text), chrome.sync_button,
                                         wxGetTranslation(values.sync_caption), chrome.tabs[tab_of_page(id)], nullptr);
}

}  // namespace

// Defaulted here because the header only declares layout_Page, and unique_ptr needs the full type
// to delete it.
page_set::page_set() = default;
page_set::~page_set() = default;
page_set::page_set(page_set&&) noexcept = default;
page_set& page_set::operator=(page_set&&) noexcept = default;

page_set::page_set(const page_context& context) : context_(context) {
    for (int id = 0; id < PAGE_COUNT; ++id)
        pages_[std::size_t(id)] = stand_in(page_id(id), context);
    // Sets time_page_, which time_page() dereferences unchecked. build() reads context_, so that
    // must be stored before this call.
    page(PAGE_TIME);
}

std::unique_ptr<layout_Page> page_set::build(page_id id) {
    const page_context& context = *context_;
    const main_frame_chrome& chrome = *context.chrome;
    if (id == PAGE_TIME) {
        const page_values& time = page_values_of(PAGE_TIME);
        auto page = std::make_unique<app_pageTime>(
            chrome.status_strip, wxGetTranslation(time.done_text), wxGetTranslation(time.not_synced_text),
            chrome.sync_button, wxGetTranslation(time.sync_caption), chrome.tabs[TAB_DATE_TIME],
            new_page_panel(context.frame, time.scroll_step), *context.bridge, context.show_box);
        // Stays valid when page() moves the unique_ptr into pages_: the page object itself does
        // not move.
        time_page_ = page.get();
        return page;
    }
    if (id == PAGE_OPTION) {
        const page_values& option = page_values_of(PAGE_OPTION);
        return std::make_unique<app_pageOption>(
            chrome.status_strip, wxGetTranslation(option.done_text), wxGetTranslation(option.not_synced_text),
            chrome.sync_button, wxGetTranslation(option.sync_caption), chrome.tabs[TAB_OPTION],
            new_page_panel(context.frame, option.scroll_step), context.locale, *context.settings_mode,
            *context.preferences, context.show_box);
    }
    std::unique_ptr<app_pageSettings> page = create_model_page(id, model_context_of(context));
    if (const auto& block = waiting_blocks_[std::size_t(id)])
        page->apply_settings(*block);
    return page;
}

layout_Page& page_set::page(page_id id) {
    const std::size_t i = std::size_t(id);
    if (!built_.at(i)) {
        std::unique_ptr<layout_Page> page = build(id);
        page->restore_status_state(pages_[i]->status_state());
        pages_[i] = std::move(page);
        built_[i] = true;
        waiting_blocks_[i].reset();
    }
    return *pages_[i];
}

void page_set::apply_settings(page_id id, const settings_block& block) {
    const std::size_t i = std::size_t(id);
    if (!is_model_page(id))
        return;
    // The cast holds because built model pages come from create_model_page(). Until then only the
    // latest block counts: a second one overwrites the first.
    if (built_.at(i))
        static_cast<app_pageSettings&>(*pages_[i]).apply_settings(block);
    else
        waiting_blocks_[i] = block;
}

void page_set::clear() {
    for (auto& p : pages_)
        p.reset();
    built_ = {};
    time_page_ = nullptr;
}

}  // namespace hvx::setup
