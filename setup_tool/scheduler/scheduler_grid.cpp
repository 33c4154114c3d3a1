/*
 * Works out what the grid shows from the model and plain numbers, without drawing. A point becomes
 * a day and a row, then a slot number that counts through the week day by day. plan_cells turns
 * the model into one resting look per slot, and look_of lays a drag or a highlight over that plan
 * without changing it. start_drag fixes the limits that move_drag then keeps to.
 */
#include "setup_tool/scheduler/scheduler_grid.h"

#include <algorithm>
#include <array>

namespace hvx::setup {

namespace {

constexpr std::array<trigger_icon, TRIGGER_ICON_COUNT> ICON_ORDER{ICON_VOICE, ICON_VIBRATION, ICON_MOTION, ICON_PIR};

// The image of cell `k` (0-based) of a straight run of `length` task slots.
int task_image(std::size_t k, std::size_t length) {
    // Length 1 is tested first: its only cell is both start and end and would otherwise get
    // CELL_START.
    if (length == 1)
        return CELL_SINGLE;
    if (k == 0)
        return CELL_START;
    return k + 1 == length ? CELL_END : CELL_MIDDLE;
}

int drag_image(std::uint16_t slot, const drag_selection& drag) {
    if (drag.lo() == drag.hi())
        return CELL_SINGLE_SELECT;
    if (slot == drag.lo())
        return CELL_START_SELECT;
    return slot == drag.hi() ? CELL_END_SELECT : CELL_MIDDLE_SELECT;
}

}  // namespace

// Icon numbers and slot bytes run in different orders: ICON_VIBRATION is 1 but its byte is 3, so
// an icon must not be used as a byte index.
int slot_byte_of(trigger_icon icon) {
    switch (icon) {
    case ICON_VOICE:
        return 1;
    case ICON_MOTION:
        return 2;
    case ICON_VIBRATION:
        return 3;
    case ICON_PIR:
        return 4;
    }
    return 0;
}

std::uint8_t slot_byte(const scheduler_slot& slot, int byte) {
    switch (byte) {
    case 0:
        return slot.record;
    case 1:
        return slot.voice;
    case 2:
        return slot.motion;
    case 3:
        return slot.vibration;
    case 4:
        return slot.pir;
    default:
        return slot.reserved;
    }
}

void set_slot_byte(scheduler_slot& slot, int byte, std::uint8_t value) {
    std::uint8_t* bytes[] = {&slot.record, &slot.voice, &slot.motion, &slot.vibration, &slot.pir, &slot.reserved};
    if (byte >= 0 && byte < 6)
        *bytes[byte] = value;
}

grid_geometry grid_geometry_of(int kind) {
    // Both layouts fill the table's height of 480 pixels: 24 rows of 20 or 8 rows of 60.
    if (kind == 3)
        return {3, CELL_WIDTH, 20, 24};
    return {2, CELL_WIDTH, 60, 8};
}

grid_cell cell_at(const grid_geometry& geometry, int x, int y) {
    // Integer division truncates towards zero, so -1 … -99 already give 0;
    // anything further left is clamped the same way.
    const int day = std::clamp(x / geometry.cell_width, 0, DAYS_PER_WEEK - 1);
    const int row = std::clamp(y / geometry.cell_height, 0, geometry.slots_per_day - 1);
    return {day, row};
}

// Day 3, row 2 is slot 8 * 3 + 2 = 26 in kind 2 and 24 * 3 + 2 = 74 in kind 3.
std::uint16_t slot_of(const grid_geometry& geometry, grid_cell cell) {
    return static_cast<std::uint16_t>(geometry.slots_per_day * cell.day + cell.row);
}

std::uint16_t slot_at(const grid_geometry& geometry, int x, int y) { return slot_of(geometry, cell_at(geometry, x, y)); }

bool is_edge_row(const grid_geometry& geometry, int row) { return geometry.kind == 3 && row % 3 == 0; }

std::vector<trigger_icon> task_icons(int kind, const scheduler_slot& value, const scheduler_slot& offered) {
    std::vector<trigger_icon> icons;
    for (trigger_icon icon : ICON_ORDER) {
        const int byte = slot_byte_of(icon);
        if (slot_byte(value, byte) != 1)
            continue;
        // Kind 3 hides a set trigger the recorder does not offer; other kinds ignore the offer and
        // leave out PIR. The slot keeps its byte either way.
        if (kind == 3 ? slot_byte(offered, byte) == 1 : icon != ICON_PIR)
            icons.push_back(icon);
    }
    return icons;
}

std::vector<trigger_icon> legend_triggers(int kind, const scheduler_slot& offered) {
    if (kind != 3)
        return {ICON_VOICE, ICON_VIBRATION, ICON_MOTION};
    std::vector<trigger_icon> shown;
    for (trigger_icon icon : ICON_ORDER)
        if (slot_byte(offered, slot_byte_of(icon)) == 1)
            shown.push_back(icon);
    return shown;
}

std::vector<cell_plan> plan_cells(scheduler_model& model) {
    const grid_geometry geometry = grid_geometry_of(model.kind);
    const std::size_t n = model.slots.size();
    std::vector<cell_plan> cells(n);
    for (std::size_t s = 0; s < n; ++s)
        cells[s].edge = is_edge_row(geometry, int(s % std::size_t(geometry.slots_per_day)));

    // Runs in the order a wrapping task is laid out: its slots from 0 first,
    // then its start at the end of the week.
    std::size_t a = 0;
    std::size_t end = n;  // a task wrapping into slot 0 ends the walk where it starts
    // Each pass lays out one whole run and jumps behind it. With 56 slots and a task in 54 … 1,
    // the pass at 0 finds that task, orders it 54, 55, 0, 1 and lowers `end` to 54, so its start
    // is not visited again. Only the run holding slot 0 can wrap. `a` stays below n, so find_run
    // has a result.
    while (a < end) {
        const scheduler_range run = *find_run(model, static_cast<std::uint16_t>(a));
        const scheduler_slot& value = model.slots[a];
        std::vector<std::size_t> order;
        if (run.wraps()) {
            for (std::size_t s = run.first; s < n; ++s)
                order.push_back(s);
            for (std::size_t s = 0; s <= run.last; ++s)
                order.push_back(s);
        } else {
            for (std::size_t s = run.first; s <= run.last; ++s)
                order.push_back(s);
        }
        const std::vector<trigger_icon> icons =
            value.record ? task_icons(model.kind, value, model.offered_triggers) : std::vector<trigger_icon>{};
        for (std::size_t k = 0; k < order.size(); ++k) {
            cell_plan& cell = cells[order[k]];
            cell.image = value.record ? task_image(k, order.size()) : CELL_EMPTY;
            cell.icons = (k == 0 && value.record) ? icons : std::vector<trigger_icon>{};
        }
        if (run.wraps())
            end = run.first;
        a = run.last + 1u;
    }
    return cells;
}

std::optional<drag_selection> start_drag(scheduler_model& model, std::uint16_t slot) {
    if (slot >= model.slots.size() || model.slots[slot].record)
        return std::nullopt;
    scheduler_range allowed = *find_run(model, slot);
    // A free run over the week's end is cut to the side the slot is on. In a run 50 … 5 of 56
    // slots, slot 52 may reach 50 … 55 and slot 3 may reach 0 … 5.
    if (allowed.wraps()) {
        if (slot >= allowed.first)
            allowed.last = static_cast<std::uint16_t>(model.slots.size() - 1);
        else
            allowed.first = 0;
    }
    return drag_selection{slot, slot, allowed};
}

bool move_drag(drag_selection& drag, std::uint16_t slot) {
    // The end stops at the limit instead of jumping past a task, and an unchanged slot returns
    // false so that the caller can skip a repaint.
    const std::uint16_t clamped = std::clamp(slot, drag.allowed.first, drag.allowed.last);
    if (clamped == drag.current)
        return false;
    drag.current = clamped;
    return true;
}

cell_look look_of(const grid_geometry& geometry, const cell_plan& plan, std::uint16_t slot,
                  const drag_selection* drag, const scheduler_range* highlight) {
    cell_look look{plan.image, plan.edge, true, false};
    // A drag takes precedence: while one is passed in, the highlight is not looked at.
    if (drag) {
        if (slot >= drag->lo() && slot <= drag->hi()) {
            look.image = drag_image(slot, *drag);
            look.edge = is_edge_row(geometry, slot % geometry.slots_per_day);
            look.icons_shown = slot == drag->lo();
            look.icons_selected = true;
        }
        return look;
    }
    if (highlight && highlight->contains(slot)) {
        // CELL_EMPTY is 8 and has no selected counterpart; adding 4 would give 12, beyond the nine
        // images.
        if (look.image < CELL_SELECTED)
            look.image += CELL_SELECTED;
        look.icons_selected = true;
    }
    return look;
}

}  // namespace hvx::setup
