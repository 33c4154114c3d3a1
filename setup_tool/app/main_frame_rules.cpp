/*
 * Decides from its arguments alone, with no window or stored state, which texts a non-model page
 * gets, where a page switch ends and which pages turn to done.
 */
#include "setup_tool/app/main_frame_rules.h"

#include "setup_tool/layout/status_state.h"

#include <wx/translation.h>

namespace hvx::setup {

namespace {

// Catalog keys, translated where they are shown.
const page_values kTimeValues{wxTRANSLATE("Sync Date Time to DVR"), wxTRANSLATE("Date Time Updated"),
                              wxTRANSLATE("Custom Time Not Sync"), 128};
const page_values kOptionValues{wxTRANSLATE("Save Option"), wxTRANSLATE("Option Saved"), wxTRANSLATE("Option Not Saved"),
                                48};

}  // namespace

const page_values& page_values_of(page_id page) { return page == PAGE_TIME ? kTimeValues : kOptionValues; }

page_id switch_target(page_id requested, page_id settings_tab_page) {
    return tab_of_page(requested) == TAB_SETTINGS ? settings_tab_page : requested;
}

std::vector<page_id> pages_done_after_device_state(page_id current, int current_state, int model_type) {
    if (current_state != STATUS_CONNECTED && current_state != STATUS_NOT_SYNCED)
        return {};
    if (tab_of_page(current) != TAB_SETTINGS)
        return {current};
    // `current` only picks the tab; the pages follow from `model_type`, so neither need be the
    // shown one when a different model has arrived.
    return {settings_tab_page(model_type, SETTINGS_MODE_CUSTOM), settings_tab_page(model_type, SETTINGS_MODE_EXPRESS)};
}

}  // namespace hvx::setup
