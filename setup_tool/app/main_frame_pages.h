#pragma once
// Builds the main window's nineteen pages, page id 0 to 18, each with its
// scrolling panel and the values the window gives pages of its kind.

#include "setup_tool/app/main_frame_chrome.h"

#include <array>
#include <functional>
#include <memory>

class wxFrame;
class wxLocale;

namespace hvx::setup {

class app_module_bridge;
class layout_Page;

using page_set = std::array<std::unique_ptr<layout_Page>, 19>;

struct page_context {
    wxFrame* frame;  // parent of every page's panel
    const main_frame_chrome* chrome;
    app_module_bridge* bridge;
    wxLocale* locale;
    int* settings_mode;                     // the window's field; the option page writes it
    std::function<void(int)> show_box;      // the window's prepared message boxes
};

page_set build_main_frame_pages(const page_context& context);

}  // namespace hvx::setup
