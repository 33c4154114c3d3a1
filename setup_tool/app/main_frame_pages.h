#pragma once
// Builds the main window's nineteen pages, page id 0 to 18: the date and
// time page, the option page and every model's settings or profiles page,
// each with its own scrolling panel under the window.

#include "setup_tool/app/main_frame_chrome.h"

#include <array>
#include <functional>
#include <memory>

class wxFrame;
class wxLocale;

namespace hvx::platform {
class PreferenceStore;
}

namespace hvx::setup {

class app_module_bridge;
class app_pageSettings;
class app_pageTime;
class layout_Page;

struct page_context {
    wxFrame* frame;  // parent of every page's panel
    const main_frame_chrome* chrome;
    app_module_bridge* bridge;
    wxLocale* locale;
    int* settings_mode;                    // the window's field; the option page writes it
    platform::PreferenceStore* preferences;  // where the option page saves
    std::function<void(int)> show_box;     // the window's prepared message boxes
};

struct page_set {
    std::array<std::unique_ptr<layout_Page>, 19> pages;
    app_pageTime* time_page = nullptr;
    // Settings and profiles pages by page id; null for pages 0 and 1.
    std::array<app_pageSettings*, 19> model_pages{};
};

page_set build_main_frame_pages(const page_context& context);

}  // namespace hvx::setup
