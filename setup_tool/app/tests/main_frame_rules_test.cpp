// The window's bookkeeping without a display: page values, switch targets and
// which pages report a finished sync.

#include "setup_tool/app/main_frame_rules.h"
#include "setup_tool/layout/status_state.h"

#include <gtest/gtest.h>
#include <string>

namespace hvx::setup {
namespace {

TEST(MainFrameRules, TimeAndOptionPagesGetTheirCaptionTextsAndStep) {
    struct row {
        page_id page;
        std::string caption, done, not_synced;
        int step;
    };
    const row rows[] = {
        {PAGE_TIME, "Sync Date Time to DVR", "Date Time Updated", "Custom Time Not Sync", 128},
        {PAGE_OPTION, "Save Option", "Option Saved", "Option Not Saved", 48},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(int(r.page));
        const page_values& v = page_values_of(r.page);
        EXPECT_EQ(v.sync_caption, r.caption);
        EXPECT_EQ(v.done_text, r.done);
        EXPECT_EQ(v.not_synced_text, r.not_synced);
        EXPECT_EQ(v.scroll_step, r.step);
    }
}

TEST(MainFrameRules, OnlySettingsTabPagesFollowTheModelsPage) {
    EXPECT_EQ(switch_target(PAGE_TIME, PAGE_SETTINGS_R42), PAGE_TIME);
    EXPECT_EQ(switch_target(PAGE_OPTION, PAGE_SETTINGS_R42), PAGE_OPTION);
    EXPECT_EQ(switch_target(PAGE_SETTINGS_R42, PAGE_SETTINGS_HVX21), PAGE_SETTINGS_HVX21);
    EXPECT_EQ(switch_target(PAGE_PROFILES_R42, PAGE_SETTINGS_R42), PAGE_SETTINGS_R42);
}

TEST(MainFrameRules, PagesThatReportAFinishedSync) {
    struct row {
        page_id current;
        int state;
        int model_type;
        std::vector<page_id> done;
    };
    const row rows[] = {
        // Both pages of the model, Custom first, whichever is shown.
        {PAGE_SETTINGS_R42, STATUS_NOT_SYNCED, 1, {PAGE_SETTINGS_R42, PAGE_PROFILES_R42}},
        {PAGE_PROFILES_R42, STATUS_CONNECTED, 1, {PAGE_SETTINGS_R42, PAGE_PROFILES_R42}},
        // A model with one page gets it twice.
        {PAGE_SETTINGS_RWN22, STATUS_NOT_SYNCED, 6, {PAGE_SETTINGS_RWN22, PAGE_SETTINGS_RWN22}},
        // The model of the new state decides, not the page shown.
        {PAGE_SETTINGS_HVX21, STATUS_CONNECTED, 0, {PAGE_SETTINGS_R41, PAGE_PROFILES_R41}},
        {PAGE_TIME, STATUS_NOT_SYNCED, 1, {PAGE_TIME}},
        {PAGE_OPTION, STATUS_CONNECTED, 1, {PAGE_OPTION}},
        // Freshly connected, already done, or the card warning: nothing.
        {PAGE_SETTINGS_R42, STATUS_DISCONNECTED, 1, {}},
        {PAGE_TIME, STATUS_DONE, 1, {}},
        {PAGE_TIME, STATUS_NO_CARD, 1, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::Message() << int(r.current) << " in state " << r.state);
        EXPECT_EQ(pages_done_after_device_state(r.current, r.state, r.model_type), r.done);
    }
}

}  // namespace
}  // namespace hvx::setup
