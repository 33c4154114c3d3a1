#include "setup_tool/app/main_frame_rules.h"

#include "setup_tool/layout/status_state.h"

// Catalog keys are marked for extraction; they are translated where they are shown.
#define HVX_TEXT(s) s

namespace hvx::setup {

namespace {

const page_values kTimeValues{HVX_TEXT("Sync Date Time to DVR"), HVX_TEXT("Date Time Updated"),
                              HVX_TEXT("Custom Time Not Sync"), 128};
const page_values kOptionValues{HVX_TEXT("Save Option"), HVX_TEXT("Option Saved"), HVX_TEXT("Option Not Saved"),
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
    return {settings_tab_page(model_type, SETTINGS_MODE_CUSTOM), settings_tab_page(model_type, SETTINGS_MODE_EXPRESS)};
}

}  // namespace hvx::setup
