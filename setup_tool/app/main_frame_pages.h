#pragma once
// The main window's nineteen pages, page id 0 to 18: the date and time page,
// the option page and every model's settings or profiles page, each with its
// own scrolling panel under the window.
//
// Only the date and time page, shown at start, is built at once; every other
// page is built the first time it is needed. Until then a stand-in without
// controls keeps the page's status (with the same effect on the status strip)
// and a settings block given to it waits for the page.

#include "setup_tool/app/main_frame_chrome.h"
#include "setup_tool/link/model_registry.h"
#include "setup_tool/pages/settings_layouts.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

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

class page_set {
public:
    page_set();
    // Builds the date and time page and a stand-in for every other page.
    explicit page_set(const page_context& context);
    ~page_set();
    page_set(page_set&&) noexcept;
    page_set& operator=(page_set&&) noexcept;

    // The page itself, built now if it was not yet.
    layout_Page& page(page_id id);
    // The page or its stand-in: what keeps its status while it is not built.
    layout_Page& status_holder(page_id id) const { return *pages_.at(std::size_t(id)); }
    bool is_built(page_id id) const { return built_.at(std::size_t(id)); }
    // A model's settings or profiles page takes the block now, or once built.
    void apply_settings(page_id id, const settings_block& block);
    app_pageTime& time_page() const { return *time_page_; }
    // Destroys the pages (not their panels, which go with the window).
    void clear();

private:
    std::unique_ptr<layout_Page> build(page_id id);

    std::optional<page_context> context_;
    std::array<std::unique_ptr<layout_Page>, PAGE_COUNT> pages_;
    std::array<bool, PAGE_COUNT> built_{};
    std::array<std::optional<settings_block>, PAGE_COUNT> waiting_blocks_;
    app_pageTime* time_page_ = nullptr;
};

}  // namespace hvx::setup
