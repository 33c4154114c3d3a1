/*
 * Checks the scrolling arithmetic on plain integers, with no window involved. Rounding a requested
 * height gives the last scroll position, and a step table holds one up and one down step for each
 * position from 0 to that last one. The wheel and scroll bar functions take the current position,
 * the last position and an optional table, and return where to go. A null table means that each
 * step is one row.
 */
#include "setup_tool/layout/scroll_steps.h"

#include <gtest/gtest.h>

namespace hvx::setup {
namespace {

// The first line is the input and the second the expected result. Positions count steps and the
// rest are pixels, so content_height equals visible + last_position * step in each case.
struct extent_case {
    int visible, step, requested;
    int last_position, content_height;
};

// Only the part beyond the visible height is rounded: 1000 - 384 = 616 needs 5 steps of 128, which
// gives 384 + 640 = 1024.
TEST(ContentHeight, RoundsUpToAStepBoundaryBeyondTheVisibleHeight) {
    const extent_case cases[] = {
        {384, 48, 400, 1, 432},    // one partial row still needs a whole step
        {384, 48, 385, 1, 432},
        {384, 48, 480, 2, 480},    // exact multiple: no extra step
        {384, 48, 384, 0, 384},    // exactly fits
        {384, 48, 100, 0, 384},    // fits with room to spare: never scrolls
        {384, 48, 0, 0, 384},
        {384, 128, 1000, 5, 1024},  // profile rows
        {384, 128, 512, 1, 512},
    };
    for (const auto& c : cases) {
        content_extent e = round_content_height(c.visible, c.step, c.requested);
        EXPECT_EQ(e.last_position, c.last_position) << c.visible << "/" << c.step << "/" << c.requested;
        EXPECT_EQ(e.content_height, c.content_height) << c.visible << "/" << c.step << "/" << c.requested;
    }
}

TEST(StepTable, EndsStopAndALastRowOfSeveralLinesIsOneStep) {
    scroll_step_table one = make_step_table(1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].up, 0);
    EXPECT_EQ(one[0].down, 0);

    scroll_step_table table = make_step_table(10);
    // The last three positions become one block: the step down from 6 and the step up from 9 are
    // both 3, while 7 and 8 keep steps of one.
    span_last_row(table, 3);
    for (int i = 0; i < 10; ++i) {
        int up = i == 0 ? 0 : i == 9 ? 3 : 1;
        int down = i == 9 ? 0 : i == 6 ? 3 : 1;
        EXPECT_EQ(table[i].up, up) << "position " << i;
        EXPECT_EQ(table[i].down, down) << "position " << i;
    }

    // A span longer than the table has room for changes nothing.
    scroll_step_table small = make_step_table(3);
    // The block would have to be entered from position 2 - 3 = -1, so the table keeps its single
    // steps.
    span_last_row(small, 3);
    EXPECT_EQ(small[2].up, 1);
}

// The 10-position table above: the last row covers positions 7 to 9.
scroll_step_table spanned_table() {
    scroll_step_table table = make_step_table(10);
    span_last_row(table, 3);
    return table;
}

struct wheel_case {
    const char* what;
    bool with_table;
    int current, last, rotation;
    int expected;
};

// The sign of the rotation picks the direction, and the step comes from the table entry of the
// current position: 6 + 3 = 9 going down, 9 - 3 = 6 going up.
TEST(Wheel, MovesOneStepAndStaysInsideTheEnds) {
    const scroll_step_table table = spanned_table();
    const wheel_case cases[] = {
        {"down one row", false, 0, 5, -120, 1},
        {"zero rotation counts as down", false, 2, 5, 0, 3},
        {"up one row", false, 3, 5, 120, 2},
        {"down past the end", false, 5, 5, -120, 5},
        {"up past the start", false, 0, 5, 120, 0},
        {"panel that never scrolls", false, 0, 0, -120, 0},
        {"into the last row's block in one notch", true, 6, 9, -120, 9},
        {"out of the last row's block in one notch", true, 9, 9, 120, 6},
        {"plain row with a table", true, 3, 9, -120, 4},
        {"table's first entry has no way up", true, 0, 9, 120, 0},
        {"table's last entry has no way down", true, 9, 9, -120, 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wheel_position(c.current, c.last, c.rotation, c.with_table ? &table : nullptr), c.expected)
            << c.what;
}

struct scrollbar_case {
    const char* what;
    bool with_table;
    int current, last, target;
    // No value means that the request is ignored and the position stays as it is.
    std::optional<int> expected;
};

// A target nearer than the first step is ignored: 6 to 8 is 2 rows, but the step is 3. A farther
// one is reached in whole steps even if the last overshoots, so 0 to 8 goes through 6 and ends on
// 9.
TEST(ScrollBar, StepsTowardsTheTargetOrIgnoresIt) {
    const scroll_step_table table = spanned_table();
    const scrollbar_case cases[] = {
        {"same position", false, 2, 5, 2, std::nullopt},
        {"thumb dragged down", false, 0, 5, 3, 3},
        {"thumb dragged up", false, 4, 5, 1, 1},
        {"beyond the end", false, 3, 5, 50, 5},
        {"below the start", false, 3, 5, -4, 0},
        {"into the last row's block is not a whole step", true, 6, 9, 8, std::nullopt},
        {"the whole step into the block", true, 6, 9, 9, 9},
        {"dragged from the top into the block", true, 0, 9, 8, 9},
        {"inside the block on the way up is ignored", true, 9, 9, 7, std::nullopt},
        {"out of the block to the row before it", true, 9, 9, 6, 6},
        {"out of the block further up", true, 9, 9, 2, 2},
        {"plain rows with a table", true, 2, 9, 4, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scrollbar_position(c.current, c.last, c.target, c.with_table ? &table : nullptr), c.expected)
            << c.what;
}

// Adding up table entries alone would stall at position 2 on the way down and at 3 on the way up,
// so a zero step must not stop the walk.
TEST(ScrollBar, ATableWithAZeroStepInTheMiddleStillGetsThere) {
    scroll_step_table table = make_step_table(6);
    table[2].down = 0;
    table[3].up = 0;
    EXPECT_EQ(scrollbar_position(0, 5, 5, &table), 5);
    EXPECT_EQ(scrollbar_position(5, 5, 0, &table), 0);
}

TEST(StepLookup, AShortTableFallsBackToOneRow) {
    scroll_step_table table = make_step_table(2);
    scroll_step beyond = step_at(&table, 7);
    EXPECT_EQ(beyond.up, 1);
    EXPECT_EQ(beyond.down, 1);
    // Position 4 has no entry in a table of two, so the wheel moves one row to 5.
    EXPECT_EQ(wheel_position(4, 6, -120, &table), 5);
}

}  // namespace
}  // namespace hvx::setup
