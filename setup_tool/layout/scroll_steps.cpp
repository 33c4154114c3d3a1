/*
 * Works out scroll positions in rows, without keeping any state. The content height gives the last
 * position, a table gives the step sizes at each position, and the wheel and scroll bar functions
 * turn a current position into the next one, kept between 0 and the last.
 */
#include "setup_tool/layout/scroll_steps.h"

#include <algorithm>

namespace hvx::setup {

// With 384 visible, a step of 48 and 490 requested, the excess of 106 takes 3 steps, so the height
// becomes 384 + 144 = 528. A step of zero or less would break the division and means no scrolling.
content_extent round_content_height(int visible_height, int step, int requested_height) {
    if (step <= 0)
        return {0, visible_height};
    int excess = requested_height - visible_height;
    // Content that fits must not scroll at all: a negative excess would
    // otherwise round to a negative (or, truncated, a positive) row count.
    int steps = excess > 0 ? excess / step + (excess % step != 0 ? 1 : 0) : 0;
    return {steps, visible_height + step * steps};
}

scroll_step_table make_step_table(int positions) {
    scroll_step_table table(static_cast<std::size_t>(std::max(positions, 0)));
    if (!table.empty()) {
        table.front().up = 0;
        table.back().down = 0;
    }
    return table;
}

// With 10 positions and 3 lines, entry 6 goes down 3 and entry 9 goes up 3. A span that does not
// fit leaves the table unchanged.
void span_last_row(scroll_step_table& table, int lines) {
    int n = static_cast<int>(table.size());
    if (lines <= 0 || n - lines - 1 < 0)
        return;
    table[static_cast<std::size_t>(n - lines - 1)].down = lines;
    table[static_cast<std::size_t>(n - 1)].up = lines;
}

scroll_step step_at(const scroll_step_table* table, int position) {
    if (table == nullptr || position < 0 || position >= static_cast<int>(table->size()))
        return {};
    return (*table)[static_cast<std::size_t>(position)];
}

int wheel_position(int current, int last, int rotation, const scroll_step_table* table) {
    scroll_step step = step_at(table, current);
    if (rotation <= 0)
        return std::max(std::min(current + step.down, last), 0);
    return std::max(current - step.up, 0);
}

std::optional<int> scrollbar_position(int current, int last, int target, const scroll_step_table* table) {
    if (target > current) {
        // In that table a target of 7 or 8 from position 6 is ignored; 9 is taken.
        if (table != nullptr && target < current + step_at(table, current).down)
            return std::nullopt;
        // Walks whole steps and may pass the target: from 5 towards 7 it goes to 6 and then 9.
        do {
            // A zero entry in the middle of a table would never get anywhere.
            current += std::max(step_at(table, current).down, 1);
            current = std::min(current, last);
        } while (current < last && current < target);
        return current;
    }
    if (target < current) {
        if (table != nullptr && target > current - step_at(table, current).up)
            return std::nullopt;
        do {
            current -= std::max(step_at(table, current).up, 1);
            current = std::max(current, 0);
        } while (current > 0 && current > target);
        return current;
    }
    return std::nullopt;
}

}  // namespace hvx::setup
