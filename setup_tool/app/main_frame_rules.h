#pragma once
// The main window's bookkeeping that needs no display: what each page is given
// when it is built, which page a switch shows, and which pages report a
// finished sync when the recorder's state arrives.

#include "setup_tool/link/model_registry.h"

#include <vector>

namespace hvx::setup {

// Values the window gives the date and time page and the option page when it
// builds them (the model pages take theirs from the pages' own descriptors).
// The texts are catalog keys, translated by the window.
struct page_values {
    const char* sync_caption;
    const char* done_text;        // status state 3
    const char* not_synced_text;  // status state 4
    int scroll_step;              // pixels per row of the page's panel
};

// PAGE_TIME or PAGE_OPTION; any other page gets the option page's values.
const page_values& page_values_of(page_id page);

// Size of every page's visible panel.
inline constexpr int kPageVisibleWidth = 510;
inline constexpr int kPageVisibleHeight = 384;

// The page a switch really shows: a Settings-tab page follows the model's
// page, which may have changed since the tab was last drawn.
page_id switch_target(page_id requested, page_id settings_tab_page);

// The pages that turn to their done text when a device state of
// `model_type` arrives while `current` is shown in `current_state`: the shown
// page, or on the Settings tab both pages of the model, when it was connected
// or not synced; none otherwise. (The window then turns every page still
// disconnected to connected.)
std::vector<page_id> pages_done_after_device_state(page_id current, int current_state, int model_type);

}  // namespace hvx::setup
