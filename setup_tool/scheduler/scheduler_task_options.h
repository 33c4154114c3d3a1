#pragma once
// The task dialog's decisions without a window: which trigger options it
// shows, its panel size, which recording choice it starts with, and the
// slot bytes it hands back.

#include "setup_tool/scheduler/scheduler_grid.h"

#include <vector>

namespace hvx::setup {

struct trigger_option {
    trigger_icon trigger;  // also names its label
    int byte;              // the slot byte it edits
};

// The options the recorder offers, in the order the dialog lists them.
std::vector<trigger_option> shown_options(const scheduler_slot& offered);

struct panel_extent {
    int width;
    int height;
};
// The panel for n shown options, and the group box inside it.
panel_extent task_panel_size(int option_count);
panel_extent task_group_size(int option_count);

struct task_choice {
    scheduler_slot value;                 // the bytes being edited
    std::vector<trigger_option> options;  // the shown options
    std::vector<bool> ticks;              // one per shown option
    bool triggering = false;              // "Triggering record" rather than "Always record"

    // Starts from the task's bytes: triggering when any shown option is set.
    task_choice(const scheduler_slot& initial, const scheduler_slot& offered);

    // "Always record" clears every tick; "Triggering record" keeps them.
    void choose_triggering(bool on);
    // Whether the check boxes and their labels can be used.
    bool options_enabled() const { return triggering; }
    // Whether confirming now shows the warning: triggering with nothing ticked.
    bool needs_warning() const;
    // The ticks stored into their slot bytes; the record byte, the reserved
    // byte and options not shown keep their initial values.
    scheduler_slot confirmed() const;
};

}  // namespace hvx::setup
