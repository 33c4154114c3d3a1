// The weekly grid's arithmetic and cell plans, as tables, without a display.

#include "setup_tool/scheduler/scheduler_grid.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace hvx::setup {
namespace {

constexpr scheduler_slot FREE{};
// Byte 0 marks a slot as belonging to a task; bytes 1 to 4 are voice, motion, vibration and PIR.
// That is not the order the icons are shown in, so {1, 0, 1, ...} would be motion, not vibration.
constexpr scheduler_slot ALWAYS{1, 0, 0, 0, 0, 0};
constexpr scheduler_slot ON_VOICE{1, 1, 0, 0, 0, 0};
constexpr scheduler_slot ON_ALL{1, 1, 1, 1, 1, 0};
constexpr scheduler_slot ON_PIR{1, 0, 0, 0, 1, 0};

// Slots not named in the list keep the free value the constructor gave them. at() throws on a slot
// outside the week, so a wrong number in a test table fails loudly instead of writing past the
// vector.
scheduler_model week_with(int kind, std::initializer_list<std::pair<int, scheduler_slot>> set) {
    scheduler_model model(kind);
    for (const auto& [slot, value] : set)
        model.slots.at(slot) = value;
    return model;
}

// Both ends are inclusive, and first > last stores nothing. A task over the week's end therefore
// takes two calls, one up to the last slot and one from slot 0.
void fill(scheduler_model& model, int first, int last, const scheduler_slot& value) {
    for (int s = first; s <= last; ++s)
        model.slots.at(s) = value;
}

TEST(SchedulerGrid, PointsMapToClampedCellsAndSlots) {
    struct row {
        int kind;
        int x, y;
        int day, row_of_day, slot;
    };
    // Cells are 100 wide in both kinds, 60 high in kind 2 and 20 high in kind 3. The slot is day *
    // slots_per_day + row: for kind 2 at 650,479 that is day 650 / 100 = 6, row 479 / 60 = 7, slot
    // 6 * 8 + 7 = 55. Each axis is clamped on its own, so -30,700 in kind 3 still gives the last
    // row of day 0, slot 23.
    for (const row& r : {
             row{2, 0, 0, 0, 0, 0},
             row{2, 99, 59, 0, 0, 0},
             row{2, 100, 60, 1, 1, 9},
             row{2, 650, 479, 6, 7, 55},
             row{2, -1, -1, 0, 0, 0},        // just left of and above the grid
             row{2, -250, -500, 0, 0, 0},    // far outside
             row{2, 5000, 9000, 6, 7, 55},   // beyond Saturday and the last row
             row{3, 0, 19, 0, 0, 0},
             row{3, 0, 20, 0, 1, 1},
             row{3, 130, 85, 1, 4, 28},
             row{3, 699, 479, 6, 23, 167},
             row{3, 800, 600, 6, 23, 167},
             row{3, -30, 700, 0, 23, 23},
         }) {
        SCOPED_TRACE(testing::Message() << "kind " << r.kind << " at " << r.x << "," << r.y);
        const grid_geometry g = grid_geometry_of(r.kind);
        EXPECT_EQ(cell_at(g, r.x, r.y), (grid_cell{r.day, r.row_of_day}));
        EXPECT_EQ(slot_at(g, r.x, r.y), r.slot);
    }
}

TEST(SchedulerGrid, GeometryOfEachKindFillsTheTable) {
    for (int kind : {2, 3}) {
        const grid_geometry g = grid_geometry_of(kind);
        // Cells must divide the table exactly. A remainder would leave a strip at the right or
        // bottom edge that belongs to no cell.
        EXPECT_EQ(g.cell_width * DAYS_PER_WEEK, TABLE_WIDTH);
        EXPECT_EQ(g.cell_height * g.slots_per_day, TABLE_HEIGHT);
        // The grid and the model each supply a slots_per_day. If they differed, a point would be
        // turned into the wrong slot number.
        EXPECT_EQ(g.slots_per_day, geometry_of(kind).slots_per_day);
    }
    EXPECT_EQ(grid_geometry_of(3).cell_height, 20);
    EXPECT_EQ(grid_geometry_of(2).cell_height, 60);
}

TEST(SchedulerGrid, RebuildGivesEachRunItsShapeAndIconsOnlyOnItsFirstCell) {
    // This gives one run of each length class: a single slot at 3, a run with middle cells at 10
    // to 13, and a run of two at 20 and 21 that goes straight from start to end.
    scheduler_model model = week_with(2, {{3, ON_VOICE}});
    fill(model, 10, 13, ON_ALL);
    fill(model, 20, 21, ALWAYS);
    const std::vector<cell_plan> cells = plan_cells(model);
    // An assertion rather than an expectation, because the unchecked indexing below needs all 56
    // cells to exist.
    ASSERT_EQ(cells.size(), 56u);

    EXPECT_EQ(cells[2], (cell_plan{CELL_EMPTY, false, {}}));
    EXPECT_EQ(cells[3], (cell_plan{CELL_SINGLE, false, {ICON_VOICE}}));
    // Kind 2 shows voice, vibration and motion in that order, never PIR.
    EXPECT_EQ(cells[10], (cell_plan{CELL_START, false, {ICON_VOICE, ICON_VIBRATION, ICON_MOTION}}));
    EXPECT_EQ(cells[11], (cell_plan{CELL_MIDDLE, false, {}}));
    EXPECT_EQ(cells[12], (cell_plan{CELL_MIDDLE, false, {}}));
    EXPECT_EQ(cells[13], (cell_plan{CELL_END, false, {}}));
    // The run has its start shape but no icons, since ALWAYS sets none of the trigger bytes.
    EXPECT_EQ(cells[20], (cell_plan{CELL_START, false, {}}));
    EXPECT_EQ(cells[21], (cell_plan{CELL_END, false, {}}));
    EXPECT_EQ(cells[22].image, CELL_EMPTY);
}

TEST(SchedulerGrid, ATaskOverTheWeeksEndStartsOnSaturdayAndEndsOnSunday) {
    for (int kind : {2, 3}) {
        SCOPED_TRACE(kind);
        scheduler_model model(kind);
        // In kind 2 n is 56, so the task covers 54, 55, 0 and 1; in kind 3 it covers 166, 167, 0
        // and 1.
        const int n = model.slots_per_week();
        fill(model, n - 2, n - 1, ON_VOICE);
        fill(model, 0, 1, ON_VOICE);
        fill(model, 5, 5, ALWAYS);
        const std::vector<cell_plan> cells = plan_cells(model);
        EXPECT_EQ(cells[n - 2].image, CELL_START);
        EXPECT_EQ(cells[n - 2].icons, (std::vector<trigger_icon>{ICON_VOICE}));
        // Slots n - 1 and 0 count as neighbours, so both are middle cells. Treating the week's end
        // as a border would give an end and a second start here, and the icons would appear twice.
        EXPECT_EQ(cells[n - 1].image, CELL_MIDDLE);
        EXPECT_EQ(cells[0].image, CELL_MIDDLE);
        EXPECT_TRUE(cells[0].icons.empty());
        EXPECT_EQ(cells[1].image, CELL_END);
        // The runs between the two ends are laid out as well.
        EXPECT_EQ(cells[2].image, CELL_EMPTY);
        EXPECT_EQ(cells[5].image, CELL_SINGLE);
        EXPECT_EQ(cells[n - 3].image, CELL_EMPTY);
    }
}

TEST(SchedulerGrid, AWholeWeekTaskAndAFreeWeek) {
    scheduler_model model(2);
    for (const cell_plan& cell : plan_cells(model))
        EXPECT_EQ(cell.image, CELL_EMPTY);
    // With every slot equal there is no border anywhere in the cycle to start from. The run is
    // then laid out from slot 0 to slot 55 instead of searching round the week for a change.
    fill(model, 0, 55, ALWAYS);
    const std::vector<cell_plan> cells = plan_cells(model);
    EXPECT_EQ(cells[0].image, CELL_START);
    EXPECT_EQ(cells[30].image, CELL_MIDDLE);
    EXPECT_EQ(cells[55].image, CELL_END);
}

TEST(SchedulerGrid, KindThreeUsesEdgeRowsAndShowsOnlyOfferedTriggers) {
    scheduler_model model(3);
    // Kind 3 has one slot per hour, so slot 4 is row 4 of day 0, and slot 27 below is 24 + 3, row
    // 3 of day 1.
    fill(model, 4, 6, ON_ALL);  // starts at 04:00 on Sunday
    fill(model, 27, 28, ON_PIR);  // starts at 03:00 on Monday
    const std::vector<cell_plan> no_pir = plan_cells(model);
    // ON_ALL sets PIR too, but the default offer leaves it out, so its icon is dropped.
    EXPECT_EQ(no_pir[4], (cell_plan{CELL_START, false, {ICON_VOICE, ICON_VIBRATION, ICON_MOTION}}));
    EXPECT_EQ(no_pir[6], (cell_plan{CELL_END, true, {}}));
    // The only trigger of this task is not offered. The cell keeps its start shape and just loses
    // the icon; its edge flag is set because row 3 is a multiple of three.
    EXPECT_EQ(no_pir[27], (cell_plan{CELL_START, true, {}}));
    // Slots 120 to 143 are all free, which shows that the edge flag depends on the row of the day
    // and not on a task being there.
    for (int row = 0; row < 24; ++row)
        EXPECT_EQ(no_pir[std::size_t(24 * 5 + row)].edge, row % 3 == 0) << row;

    // Only the offer changes; the slots still hold voice and PIR. The plan is a computed result,
    // so it has to be built again before the new offer shows.
    model.offered_triggers.pir = 1;
    model.offered_triggers.voice = 0;
    const std::vector<cell_plan> pir = plan_cells(model);
    EXPECT_EQ(pir[4].icons, (std::vector<trigger_icon>{ICON_VIBRATION, ICON_MOTION, ICON_PIR}));
    EXPECT_EQ(pir[27].icons, (std::vector<trigger_icon>{ICON_PIR}));

    // Kind 2 has no EDGE rows.
    for (const cell_plan& cell : plan_cells(*scheduler_model::create(2)))
        EXPECT_FALSE(cell.edge);
}

TEST(SchedulerGrid, LegendListsTheTriggersTheKindShows) {
    scheduler_slot none{1, 0, 0, 0, 0, 0};
    scheduler_slot with_pir{1, 1, 1, 1, 1, 0};
    // Kind 2 ignores the offered triggers and lists the same three in both calls. Kind 3 filters
    // by them, and byte 0 of the offer adds no entry.
    EXPECT_EQ(legend_triggers(2, none), (std::vector<trigger_icon>{ICON_VOICE, ICON_VIBRATION, ICON_MOTION}));
    EXPECT_EQ(legend_triggers(2, with_pir), (std::vector<trigger_icon>{ICON_VOICE, ICON_VIBRATION, ICON_MOTION}));
    EXPECT_TRUE(legend_triggers(3, none).empty());
    EXPECT_EQ(legend_triggers(3, DEFAULT_OFFERED_TRIGGERS),
              (std::vector<trigger_icon>{ICON_VOICE, ICON_VIBRATION, ICON_MOTION}));
    EXPECT_EQ(legend_triggers(3, with_pir),
              (std::vector<trigger_icon>{ICON_VOICE, ICON_VIBRATION, ICON_MOTION, ICON_PIR}));
}

TEST(SchedulerGrid, DragStaysInsideItsFreeRunAndNeverWraps) {
    scheduler_model model(2);
    fill(model, 20, 22, ALWAYS);
    fill(model, 54, 55, ON_VOICE);
    fill(model, 0, 1, ON_VOICE);  // one task over the week's end: 54 … 1

    // allowed is the free run around start, inclusive, or empty when no drag may begin. reached is
    // the slot the drag ends on once the pointer has been clamped into that run.
    struct row {
        int start;
        std::optional<std::pair<int, int>> allowed;
        int pointer;
        int reached;
    };
    // The tasks at 20 to 22 and 54 to 1 leave two free runs, 2 to 19 and 23 to 53. Pointer 30 from
    // start 10 is clamped to 19 although slot 30 is free itself, because a drag may not jump over
    // a task.
    for (const row& r : {
             row{21, std::nullopt, 0, 0},       // on a task: no drag
             row{10, {{2, 19}}, 30, 19},        // across a task stops before it
             row{10, {{2, 19}}, 0, 2},          // and before the wrapping one
             row{25, {{23, 53}}, 55, 53},       // never into Saturday's task
             row{25, {{23, 53}}, 12, 23},
         }) {
        SCOPED_TRACE(testing::Message() << "start " << r.start << " to " << r.pointer);
        std::optional<drag_selection> drag = start_drag(model, std::uint16_t(r.start));
        ASSERT_EQ(drag.has_value(), r.allowed.has_value());
        if (!drag)
            continue;
        EXPECT_EQ(drag->allowed.first, r.allowed->first);
        EXPECT_EQ(drag->allowed.last, r.allowed->second);
        // The result tells whether the current slot changed. Repeating the same pointer is clamped
        // to the same slot, so the second call below returns false.
        EXPECT_TRUE(move_drag(*drag, std::uint16_t(r.pointer)));
        EXPECT_EQ(drag->current, r.reached);
        EXPECT_FALSE(move_drag(*drag, std::uint16_t(r.pointer)));
        // The range is ordered even for a backward drag: from 10 to 2 it is 2 to 10. An unordered
        // one would be read as a range wrapping over the week's end.
        EXPECT_LE(drag->range().first, drag->range().last);
    }
}

TEST(SchedulerGrid, DragOnAFreeRunOverTheWeeksEndIsCutAtTheEnd) {
    // Free run 50 … 3 wraps; a drag from Saturday stays in Saturday, one from Sunday in Sunday.
    scheduler_model model(2);
    fill(model, 4, 49, ALWAYS);
    std::optional<drag_selection> late = start_drag(model, 52);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->allowed.first, 50);
    EXPECT_EQ(late->allowed.last, 55);
    // Clamping compares slot numbers, not directions on the cycle. Slot 1 is below 50, so the drag
    // goes to 50 and not to 55, though the pointer left past slot 55.
    move_drag(*late, 1);  // the pointer went on to Sunday
    EXPECT_EQ(late->current, 50);

    std::optional<drag_selection> early = start_drag(model, 2);
    ASSERT_TRUE(early);
    EXPECT_EQ(early->allowed.first, 0);
    EXPECT_EQ(early->allowed.last, 3);
    move_drag(*early, 55);
    EXPECT_EQ(early->current, 3);

    // A free week: any slot from the start to the pointer, never wrapping.
    scheduler_model free_week(3);
    std::optional<drag_selection> any = start_drag(free_week, 160);
    ASSERT_TRUE(any);
    // Going backwards selects the long way, 5 to 160, rather than the shorter path over the week's
    // end.
    move_drag(*any, 5);
    EXPECT_EQ(any->lo(), 5);
    EXPECT_EQ(any->hi(), 160);
}

TEST(SchedulerGrid, LooksWhileDraggingAndWhileATaskIsHighlighted) {
    const grid_geometry g = grid_geometry_of(3);
    scheduler_model model(3);
    fill(model, 160, 167, ON_VOICE);
    fill(model, 0, 1, ON_VOICE);
    const std::vector<cell_plan> cells = plan_cells(model);

    // Slot 10 lies in the free run 2 to 159, so the optional holds a value. The drag then goes
    // backwards to 7 and covers 7 to 10, which puts the start image on 7 and not on the slot where
    // the drag began.
    drag_selection drag = *start_drag(model, 10);
    move_drag(drag, 7);
    struct row {
        int slot;
        cell_look look;
    };
    // The second field repeats the cell's edge flag, and the last is set exactly where a select
    // image is used. The third is false for the drag cells after the first, here 9 and 10.
    for (const row& r : {
             row{6, {CELL_EMPTY, true, true, false}},
             row{7, {CELL_START_SELECT, false, true, true}},
             row{9, {CELL_MIDDLE_SELECT, true, false, true}},
             row{10, {CELL_END_SELECT, false, false, true}},
             row{160, {CELL_START, false, true, false}},
         }) {
        SCOPED_TRACE(r.slot);
        EXPECT_EQ(look_of(g, cells[std::size_t(r.slot)], std::uint16_t(r.slot), &drag, nullptr), r.look);
    }
    // A drag that has not moved covers only its starting slot, hence the single image.
    drag_selection single = *start_drag(model, 30);
    EXPECT_EQ(look_of(g, cells[30], 30, &single, nullptr), (cell_look{CELL_SINGLE_SELECT, true, true, true}));

    // The run is 160 to 1, found from its far side. Unlike the cells of a drag, its middle and end
    // cells below keep the third field set.
    const scheduler_range task = *find_run(model, 0);
    ASSERT_TRUE(task.wraps());
    for (const row& r : {
             row{160, {CELL_START_SELECT, false, true, true}},
             row{167, {CELL_MIDDLE_SELECT, false, true, true}},
             row{1, {CELL_END_SELECT, false, true, true}},
             row{2, {CELL_EMPTY, false, true, false}},
             row{159, {CELL_EMPTY, true, true, false}},
         }) {
        SCOPED_TRACE(r.slot);
        EXPECT_EQ(look_of(g, cells[std::size_t(r.slot)], std::uint16_t(r.slot), nullptr, &task), r.look);
    }
    // With neither a drag nor a task the look takes over the planned image unchanged.
    EXPECT_EQ(look_of(g, cells[160], 160, nullptr, nullptr), (cell_look{CELL_START, false, true, false}));
}

TEST(SchedulerGrid, EqualNeighboursMergeIntoOneTask) {
    scheduler_model model(2);
    fill(model, 5, 7, ON_VOICE);
    fill(model, 10, 12, ON_VOICE);
    // A new task with the same triggers fills the gap: one task 5 … 12.
    drag_selection drag = *start_drag(model, 8);
    move_drag(drag, 9);
    // The range carries the model it was made from, so this writes into model directly. Cell plans
    // made earlier would be out of date, so they are computed after it.
    ASSERT_TRUE(apply_range(ON_VOICE, drag.range()));
    const std::vector<cell_plan> cells = plan_cells(model);
    EXPECT_EQ(cells[5].image, CELL_START);
    // Slots 7 and 10 were an end and a start before the gap was filled. Nothing joins the tasks
    // explicitly: equal neighbouring slots simply form one run.
    for (int s = 6; s <= 11; ++s)
        EXPECT_EQ(cells[std::size_t(s)].image, CELL_MIDDLE) << s;
    EXPECT_EQ(cells[12].image, CELL_END);
    EXPECT_EQ(find_run(model, 9)->first, 5);
    EXPECT_EQ(find_run(model, 9)->last, 12);

    // Other triggers stay a task of their own.
    fill(model, 13, 13, ALWAYS);
    EXPECT_EQ(plan_cells(model)[13].image, CELL_SINGLE);
    EXPECT_EQ(plan_cells(model)[12].image, CELL_END);
}

TEST(SchedulerGrid, SlotBytesByNumber) {
    scheduler_slot slot{};
    for (int byte = 0; byte < 6; ++byte) {
        set_slot_byte(slot, byte, 1);
        EXPECT_EQ(slot_byte(slot, byte), 1);
    }
    EXPECT_EQ(slot, (scheduler_slot{1, 1, 1, 1, 1, 1}));
    // Byte numbers follow the stored slot, where motion is 2 and vibration 3, while icon lists put
    // vibration before motion. Code that maps an icon to a byte has to go through slot_byte_of and
    // not use the list position.
    EXPECT_EQ(slot_byte_of(ICON_VOICE), 1);
    EXPECT_EQ(slot_byte_of(ICON_MOTION), 2);
    EXPECT_EQ(slot_byte_of(ICON_VIBRATION), 3);
    EXPECT_EQ(slot_byte_of(ICON_PIR), 4);
}

}  // namespace
}  // namespace hvx::setup
