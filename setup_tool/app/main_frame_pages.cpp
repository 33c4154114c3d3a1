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

layout_ScolledPanel* new_page_panel(wxFrame* frame, int step) {
    auto* panel =
        new layout_ScolledPanel(step, frame, kPageVisibleWidth, kPageVisibleHeight, kPageVisibleWidth, kPageVisibleHeight);
    panel->Hide();
    return panel;
}

}  // namespace

page_set build_main_frame_pages(const page_context& context) {
    page_set set;
    const main_frame_chrome& chrome = *context.chrome;

    const page_values& time = page_values_of(PAGE_TIME);
    auto time_page = std::make_unique<app_pageTime>(
        chrome.status_strip, wxGetTranslation(time.done_text), wxGetTranslation(time.not_synced_text),
        chrome.sync_button, wxGetTranslation(time.sync_caption), chrome.tabs[TAB_DATE_TIME],
        new_page_panel(context.frame, time.scroll_step), *context.bridge, context.show_box);
    set.time_page = time_page.get();
    set.pages[PAGE_TIME] = std::move(time_page);

    const page_values& option = page_values_of(PAGE_OPTION);
    set.pages[PAGE_OPTION] = std::make_unique<app_pageOption>(
        chrome.status_strip, wxGetTranslation(option.done_text), wxGetTranslation(option.not_synced_text),
        chrome.sync_button, wxGetTranslation(option.sync_caption), chrome.tabs[TAB_OPTION],
        new_page_panel(context.frame, option.scroll_step), context.locale, *context.settings_mode,
        *context.preferences, context.show_box);

    model_page_context model_context;
    model_context.main_window = context.frame;
    model_context.status_strip = chrome.status_strip;
    model_context.sync_button = chrome.sync_button;
    model_context.tab = chrome.tabs[TAB_SETTINGS];
    model_context.bridge = context.bridge;
    model_context.locale = context.locale;
    for (int id = PAGE_SETTINGS_R41; id < PAGE_COUNT; ++id) {
        std::unique_ptr<app_pageSettings> page = create_model_page(page_id(id), model_context);
        set.model_pages[std::size_t(id)] = page.get();
        set.pages[std::size_t(id)] = std::move(page);
    }
    return set;
}

}  // namespace hvx::setup
