/*
 * Holds the state of the task dialog between opening and confirming. The offered triggers select
 * the options, each option gets a tick read from the slot, and confirmed() writes the ticks back
 * into a copy. Options and ticks are parallel lists, so they must keep the same length and order.
 */
#include "setup_tool/scheduler/scheduler_task_options.h"

#include <algorithm>
#include <array>

namespace hvx::setup {

namespace {

// Listing order, which is not byte order: vibration (byte 3) comes before motion (byte 2).
const std::array<trigger_option, TRIGGER_ICON_COUNT> OPTIONS{{
    {ICON_VOICE, 1},
    {ICON_VIBRATION, 3},
    {ICON_MOTION, 2},
    {ICON_PIR, 4},
}};

}  // namespace

std::vector<trigger_option> shown_options(const scheduler_slot& offered) {
    std::vector<trigger_option> shown;
    for (const trigger_option& option : OPTIONS)
        if (slot_byte(offered, option.byte) == 1)
            shown.push_back(option);
    return shown;
}

// Each option adds a 30-pixel row: three options give a 255 × 260 panel and a 225 × 185 group.
panel_extent task_panel_size(int option_count) { return {255, 30 * option_count + 170}; }
panel_extent task_group_size(int option_count) { return {225, 30 * option_count + 95}; }

task_choice::task_choice(const scheduler_slot& initial, const scheduler_slot& offered)
    : value(initial), options(shown_options(offered)) {
    for (const trigger_option& option : options)
        ticks.push_back(slot_byte(value, option.byte) == 1);
    triggering = std::find(ticks.begin(), ticks.end(), true) != ticks.end();
}

void task_choice::choose_triggering(bool on) {
    triggering = on;
    if (!on)
        std::fill(ticks.begin(), ticks.end(), false);
}

bool task_choice::needs_warning() const {
    return triggering && std::find(ticks.begin(), ticks.end(), true) == ticks.end();
}

scheduler_slot task_choice::confirmed() const {
    // Works on a copy, so the dialog can ask again after further changes.
    scheduler_slot result = value;
    for (std::size_t k = 0; k < options.size(); ++k)
        set_slot_byte(result, options[k].byte, ticks[k] ? 1 : 0);
    return result;
}

}  // namespace hvx::setup
