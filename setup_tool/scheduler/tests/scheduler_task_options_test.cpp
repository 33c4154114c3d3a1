// The task dialog's choices, as tables, without a display.

#include "setup_tool/scheduler/scheduler_task_options.h"

#include <gtest/gtest.h>

namespace hvx::setup {
namespace {

TEST(SchedulerTaskOptions, OfferedTriggersGiveTheOptionsInListOrderAndThePanelSize) {
    struct row {
        scheduler_slot offered;
        std::vector<int> bytes;
        int height;
    };
    // Each option adds 30 to the panel's base height of 170, so two options give 170 + 2 * 30 =
    // 230. The options come as bytes 1, 3, 2, 4, which is the order of the list and not of the
    // bytes.
    for (const row& r : {
             row{{1, 0, 0, 0, 0, 0}, {}, 170},
             row{{1, 0, 1, 0, 0, 0}, {2}, 200},
             row{{1, 1, 0, 1, 0, 0}, {1, 3}, 230},
             row{{1, 1, 1, 1, 0, 0}, {1, 3, 2}, 260},
             row{{1, 1, 1, 1, 1, 0}, {1, 3, 2, 4}, 290},
             // Byte 0 and byte 5 are not consulted.
             row{{0, 0, 0, 0, 1, 1}, {4}, 200},
         }) {
        std::vector<int> bytes;
        for (const trigger_option& option : shown_options(r.offered))
            bytes.push_back(option.byte);
        EXPECT_EQ(bytes, r.bytes);
        const int n = int(r.bytes.size());
        EXPECT_EQ(task_panel_size(n).width, 255);
        EXPECT_EQ(task_panel_size(n).height, r.height);
        EXPECT_EQ(task_group_size(n).width, 225);
        // The group is 75 lower than the panel whatever the number of options, so both grow by the
        // same 30.
        EXPECT_EQ(task_group_size(n).height, r.height - 75);
    }
    const std::vector<trigger_option> all = shown_options({1, 1, 1, 1, 1, 0});
    EXPECT_EQ(all[0].trigger, ICON_VOICE);
    EXPECT_EQ(all[1].trigger, ICON_VIBRATION);
    EXPECT_EQ(all[2].trigger, ICON_MOTION);
    EXPECT_EQ(all[3].trigger, ICON_PIR);
}

TEST(SchedulerTaskOptions, StartsTriggeringOnlyWhenAShownOptionIsSet) {
    const scheduler_slot no_pir = DEFAULT_OFFERED_TRIGGERS;
    struct row {
        scheduler_slot initial;
        bool triggering;
    };
    // Only bytes with a shown option count. A trigger that is set but not offered has no tick to
    // display, so the dialog starts as if the task always recorded.
    for (const row& r : {
             row{{1, 0, 0, 0, 0, 0}, false},
             row{{1, 0, 1, 0, 0, 0}, true},
             row{{1, 0, 0, 0, 1, 0}, false},  // PIR set but not offered
             row{{1, 0, 0, 0, 0, 1}, false},
         }) {
        task_choice choice(r.initial, no_pir);
        EXPECT_EQ(choice.triggering, r.triggering);
        EXPECT_EQ(choice.options_enabled(), r.triggering);
    }
}

TEST(SchedulerTaskOptions, AlwaysRecordClearsTicksAndSwitchingBackDoesNotRestoreThem) {
    task_choice choice({1, 1, 0, 1, 0, 0}, DEFAULT_OFFERED_TRIGGERS);
    // Ticks run parallel to the options: voice, vibration, motion. Bytes 1 and 3 are set in the
    // slot, so the first two are ticked.
    EXPECT_EQ(choice.ticks, (std::vector<bool>{true, true, false}));
    choice.choose_triggering(false);
    EXPECT_EQ(choice.ticks, (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(choice.needs_warning());
    choice.choose_triggering(true);
    EXPECT_EQ(choice.ticks, (std::vector<bool>{false, false, false}));
    // The warning needs triggering to be chosen with options shown but none ticked; with
    // triggering off, the same empty ticks gave none.
    EXPECT_TRUE(choice.needs_warning());
    // Confirmed anyway, the task records always.
    EXPECT_EQ(choice.confirmed(), (scheduler_slot{1, 0, 0, 0, 0, 0}));
}

TEST(SchedulerTaskOptions, ConfirmStoresTicksAndKeepsEveryOtherByte) {
    // PIR is set but not offered; byte 5 was read from the recorder.
    task_choice choice({1, 0, 0, 0, 1, 1}, DEFAULT_OFFERED_TRIGGERS);
    choice.choose_triggering(true);
    choice.ticks = {false, true, true};  // vibration and motion
    EXPECT_FALSE(choice.needs_warning());
    // The second and third ticks go to bytes 3 and 2. PIR has no option here, so its byte keeps
    // the initial 1, as does byte 5.
    EXPECT_EQ(choice.confirmed(), (scheduler_slot{1, 0, 1, 1, 1, 1}));

    task_choice with_pir({1, 1, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 0});
    with_pir.ticks = {false, false, false, true};
    // Here PIR is offered, so its tick is stored in byte 4, and the unticked voice option clears
    // byte 1.
    EXPECT_EQ(with_pir.confirmed(), (scheduler_slot{1, 0, 0, 0, 1, 0}));

    // Nothing offered: nothing changes and no warning.
    task_choice none({1, 0, 1, 0, 0, 0}, {1, 0, 0, 0, 0, 0});
    EXPECT_TRUE(none.options.empty());
    EXPECT_FALSE(none.needs_warning());
    // Motion stays set because no option covers it, so confirming cannot clear a trigger the user
    // was not shown.
    EXPECT_EQ(none.confirmed(), (scheduler_slot{1, 0, 1, 0, 0, 0}));
}

}  // namespace
}  // namespace hvx::setup
