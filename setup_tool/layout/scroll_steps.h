#pragma once
// Row-wise scrolling arithmetic of the page panels, kept free of wx so it can
// be tested without a display. Positions are in rows (scroll units).

#include <optional>
#include <vector>

namespace hvx::setup {

// Rows one scroll moves from a position: up towards 0, down towards the end.
struct scroll_step {
    int up = 1;
    int down = 1;
};

// One entry per position, 0 to the last position.
using scroll_step_table = std::vector<scroll_step>;

struct content_extent {
    int last_position = 0;   // largest position, in rows
    int content_height = 0;  // pixels, a whole number of steps beyond the visible height
};

// Rounds a requested content height up to the next step boundary beyond the
// visible height. Content that fits gives last position 0 and the visible
// height, so the panel never scrolls.
content_extent round_content_height(int visible_height, int step, int requested_height);

// A table for `positions` positions: one row each way, none up from the first
// position and none down from the last.
scroll_step_table make_step_table(int positions);

// Makes the last row, which spans `lines` positions, a single step: entered
// from the position before it and left towards it in one move.
void span_last_row(scroll_step_table& table, int lines);

// The entry at `position`, or one row each way when the table is absent or
// does not reach that far.
scroll_step step_at(const scroll_step_table* table, int position);

// Position after one wheel notch: rotation <= 0 scrolls down, > 0 up.
int wheel_position(int current, int last, int rotation, const scroll_step_table* table);

// Position after a scroll-bar event asking for `target`; nothing when the
// event is ignored (target inside the current step, or equal to the current
// position).
std::optional<int> scrollbar_position(int current, int last, int target, const scroll_step_table* table);

}  // namespace hvx::setup
