#pragma once
// The weekly grid's decisions without a window: where a point falls, which
// image and icons each cell shows, how far a drag may reach, and how a cell
// looks while a drag or a highlighted task is shown.

#include "setup_tool/scheduler/scheduler_model.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace hvx::setup {

// Cell images; the selected counterpart of a task image i (SINGLE … END) is i + CELL_SELECTED.
enum cell_image : int {
    CELL_SINGLE = 0,
    CELL_START = 1,
    CELL_MIDDLE = 2,
    CELL_END = 3,
    CELL_SINGLE_SELECT = 4,
    CELL_START_SELECT = 5,
    CELL_MIDDLE_SELECT = 6,
    CELL_END_SELECT = 7,
    CELL_EMPTY = 8,
};
inline constexpr int CELL_SELECTED = 4;
inline constexpr int CELL_IMAGE_COUNT = 9;

// Trigger icons in the order a cell shows them.
enum trigger_icon : int { ICON_VOICE = 0, ICON_VIBRATION = 1, ICON_MOTION = 2, ICON_PIR = 3 };
inline constexpr int TRIGGER_ICON_COUNT = 4;

// The slot byte a trigger stands for (voice 1, motion 2, vibration 3, PIR 4).
int slot_byte_of(trigger_icon icon);
std::uint8_t slot_byte(const scheduler_slot& slot, int byte);
void set_slot_byte(scheduler_slot& slot, int byte, std::uint8_t value);

inline constexpr int CELL_WIDTH = 100;
inline constexpr int TABLE_WIDTH = 700;
inline constexpr int TABLE_HEIGHT = 480;

// Cell geometry of a schedule kind: kind 3 has one 20-pixel row per hour,
// every other kind is drawn as kind 2 (one 60-pixel row per 3 hours).
struct grid_geometry {
    int kind = 2;
    int cell_width = CELL_WIDTH;
    int cell_height = 60;
    int slots_per_day = 8;
};
grid_geometry grid_geometry_of(int kind);

struct grid_cell {
    int day = 0;
    int row = 0;
    friend bool operator==(const grid_cell&, const grid_cell&) = default;
};

// The cell under a point of the table; left of or above the grid counts as
// the first day or row, beyond it as Saturday or the last row.
grid_cell cell_at(const grid_geometry& geometry, int x, int y);
std::uint16_t slot_at(const grid_geometry& geometry, int x, int y);
std::uint16_t slot_of(const grid_geometry& geometry, grid_cell cell);

// Kind 3 marks the start of each 3-hour band (00:00, 03:00, …) with the EDGE look.
bool is_edge_row(const grid_geometry& geometry, int row);

// What one cell shows when nothing is selected.
struct cell_plan {
    int image = CELL_EMPTY;
    bool edge = false;
    std::vector<trigger_icon> icons;
    friend bool operator==(const cell_plan&, const cell_plan&) = default;
};

// The icons a task's first cell carries: kind 2 shows voice, vibration and
// motion whenever set; kind 3 only those the recorder offers, PIR included.
std::vector<trigger_icon> task_icons(int kind, const scheduler_slot& value, const scheduler_slot& offered);

// The legend's trigger entries: kind 2 always voice, vibration and motion;
// kind 3 each trigger the recorder offers.
std::vector<trigger_icon> legend_triggers(int kind, const scheduler_slot& offered);

// One plan per slot of the model, laid out run by run from slot 0.
std::vector<cell_plan> plan_cells(scheduler_model& model);

// A drag over free cells: the anchor where the button went down, the slot
// under the pointer, and the run it may not leave.
struct drag_selection {
    std::uint16_t anchor = 0;
    std::uint16_t current = 0;
    scheduler_range allowed;

    std::uint16_t lo() const { return anchor < current ? anchor : current; }
    std::uint16_t hi() const { return anchor < current ? current : anchor; }
    // The dragged slots, never wrapping.
    scheduler_range range() const { return {lo(), hi(), allowed.model}; }
};

// A drag starting at `slot`; none on a task's slot. The allowed range is the
// free run around the slot, cut at the week's end so that it never wraps.
std::optional<drag_selection> start_drag(scheduler_model& model, std::uint16_t slot);
// Moves the drag's end to `slot` clamped into the allowed range; true when it changed.
bool move_drag(drag_selection& drag, std::uint16_t slot);

// How one cell is drawn: its image (a selected one while dragged over or
// highlighted), its kind-3 look, and whether its icons are drawn selected.
struct cell_look {
    int image = CELL_EMPTY;
    bool edge = false;
    bool icons_shown = true;
    bool icons_selected = false;
    friend bool operator==(const cell_look&, const cell_look&) = default;
};
cell_look look_of(const grid_geometry& geometry, const cell_plan& plan, std::uint16_t slot,
                  const drag_selection* drag, const scheduler_range* highlight);

}  // namespace hvx::setup
