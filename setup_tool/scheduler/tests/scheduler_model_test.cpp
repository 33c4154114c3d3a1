/*
 * Checks the week model: the geometry of each kind, copying, finding the run of equal slots around
 * a slot, storing one value over a range, and fitting the schedule to a model type. Tasks are not
 * stored as objects; a task is a cyclic run of equal slots that find_run works out from the slots
 * each time. The range it returns points to its model, and apply_range writes through that
 * pointer, so the model must outlive the range. After an edit the runs may have split or merged
 * and have to be looked up again. Each test builds its own models, so the tests can run in any
 * order.
 */
#include "setup_tool/scheduler/scheduler_model.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace hvx::setup {
namespace {

constexpr scheduler_slot FREE{};
constexpr scheduler_slot ALWAYS{1, 0, 0, 0, 0, 0};
// Differs from ALWAYS in a single byte, which is enough to make two neighbouring slots separate
// tasks.
constexpr scheduler_slot ON_MOTION{1, 0, 1, 0, 0, 0};

// Slots left out of the list stay free, and a slot number outside the week throws from at().
scheduler_model week_with(int kind, std::initializer_list<std::pair<int, scheduler_slot>> set) {
    scheduler_model model(kind);
    for (const auto& [slot, value] : set)
        model.slots.at(slot) = value;
    return model;
}

TEST(SchedulerModel, KindsGiveTheirGeometryAndAFreeWeek) {
    struct row { int kind; int hours; int per_day; int per_week; int chunks; };
    // Kinds 2 and 3 both cover 24 hours a day, as 8 slots of 3 hours or 24 slots of 1 hour. Any
    // other kind, negative ones included, gives all zeros rather than an error, so callers can
    // test for zero slots.
    for (const row r : {row{0, 0, 0, 0, 0}, row{1, 0, 0, 0, 0}, row{2, 3, 8, 56, 1}, row{3, 1, 24, 168, 3},
                        row{4, 0, 0, 0, 0}, row{-1, 0, 0, 0, 0}}) {
        SCOPED_TRACE(r.kind);
        const schedule_geometry g = geometry_of(r.kind);
        EXPECT_EQ(g.hours_per_slot, r.hours);
        EXPECT_EQ(g.slots_per_day, r.per_day);
        EXPECT_EQ(g.slots_per_week, r.per_week);
        EXPECT_EQ(g.slots_per_day * DAYS_PER_WEEK, g.slots_per_week);
        EXPECT_EQ(chunk_count(r.kind), r.chunks);

        auto model = scheduler_model::create(r.kind);
        // A kind without slots yields no model at all, so a model from create has a week to work
        // on.
        ASSERT_EQ(model != nullptr, r.per_week > 0);
        if (!model)
            continue;
        EXPECT_EQ(model->kind, r.kind);
        EXPECT_EQ(model->slots.size(), static_cast<std::size_t>(r.per_week));
        for (const auto& slot : model->slots)
            EXPECT_EQ(slot, FREE);
        // A new model offers voice, motion and vibration; PIR has to be switched on separately.
        EXPECT_EQ(model->offered_triggers, (scheduler_slot{1, 1, 1, 1, 0, 0}));
    }
}

TEST(SchedulerModel, CloneIsIndependentAndAssignCopiesBackIntoTheSameVector) {
    scheduler_model original = week_with(3, {{5, ON_MOTION}});
    original.offered_triggers.pir = 1;

    auto copy = original.clone();
    // One slot and one offered trigger are changed in the copy only, so shared storage would show
    // up in the original at once.
    copy->slots[6] = ALWAYS;
    copy->offered_triggers.voice = 0;
    EXPECT_EQ(original.slots[6], FREE);
    EXPECT_EQ(original.offered_triggers.voice, 1);
    EXPECT_EQ(copy->slots[5], ON_MOTION);
    EXPECT_EQ(copy->offered_triggers.pir, 1);

    // Assignment must reuse the vector's memory, so that pointers to the slots taken before it
    // stay valid. Replacing the vector would leave them dangling.
    const scheduler_slot* storage = original.slots.data();
    ASSERT_TRUE(original.assign_from(*copy));
    EXPECT_EQ(original.slots.data(), storage);
    EXPECT_EQ(original.slots, copy->slots);
    EXPECT_EQ(original.offered_triggers, copy->offered_triggers);
}

TEST(SchedulerModel, AssignFromAnotherKindIsRefusedAndChangesNothing) {
    scheduler_model target = week_with(3, {{100, ALWAYS}});
    const scheduler_model before = target;
    const scheduler_model other = week_with(2, {{0, ON_MOTION}});
    // Kind 2 has 56 slots and kind 3 has 168. Copying across kinds would break the rule that the
    // number of slots matches the kind, so the call is refused before anything is written.
    EXPECT_FALSE(target.assign_from(other));
    EXPECT_EQ(target.kind, 3);
    EXPECT_EQ(target.slots, before.slots);
}

// One lookup: the slots to set, the slot to ask about, and the inclusive run expected around it. A
// first greater than last means that the run passes over the week's end.
struct run_case {
    const char* name;
    int kind;
    std::initializer_list<std::pair<int, scheduler_slot>> set;
    int at;
    int first;
    int last;
};

TEST(FindRun, FindsTheMaximalCyclicRun) {
    // With a task at 10 to 12, asking at slot 9 goes back through 0 and 55 down to 13 and forward
    // no further than 9, which gives 13 to 9. A task on slot 0 alone blocks the way round, so the
    // free rest is a plain 1 to 55. A week of equal slots gives 0 to the last slot wherever the
    // question starts.
    const run_case cases[] = {
        {"all-free week from slot 0", 2, {}, 0, 0, 55},
        {"all-free week from the middle", 3, {}, 97, 0, 167},
        {"plain task", 2, {{10, ALWAYS}, {11, ALWAYS}, {12, ALWAYS}}, 11, 10, 12},
        {"free run around a task wraps", 2, {{10, ALWAYS}, {11, ALWAYS}, {12, ALWAYS}}, 9, 13, 9},
        {"task over Saturday into Sunday, from Saturday", 2, {{55, ALWAYS}, {0, ALWAYS}}, 55, 55, 0},
        {"task over Saturday into Sunday, from Sunday", 2, {{55, ALWAYS}, {0, ALWAYS}}, 0, 55, 0},
        {"kind 3 task over the week end", 3, {{166, ON_MOTION}, {167, ON_MOTION}, {0, ON_MOTION}}, 167, 166, 0},
        {"neighbours with other triggers stay apart", 2, {{10, ALWAYS}, {11, ALWAYS}, {12, ON_MOTION}}, 11, 10, 11},
        {"single slot task at the week start", 2, {{0, ALWAYS}}, 0, 0, 0},
        {"free rest after a task at slot 0", 2, {{0, ALWAYS}}, 1, 1, 55},
        {"single slot task at the week end", 2, {{55, ALWAYS}}, 55, 55, 55},
    };
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.name);
        scheduler_model model = week_with(c.kind, c.set);
        const auto run = find_run(model, static_cast<std::uint16_t>(c.at));
        ASSERT_TRUE(run.has_value());
        EXPECT_EQ(run->first, c.first);
        EXPECT_EQ(run->last, c.last);
        EXPECT_EQ(run->model, &model);
        // The slot asked about must lie in its own run, also when the run wraps and a plain first
        // <= slot <= last test would fail.
        EXPECT_TRUE(run->contains(static_cast<std::uint16_t>(c.at)));
    }
}

TEST(FindRun, TaskOverTheWholeWeekAndTaskAroundOneFreeSlot) {
    scheduler_model model(2);
    model.slots.assign(56, ALWAYS);
    // Reported as 0 to 55 and not as 37 to 36, so a full week has one form whatever slot was asked
    // about.
    const auto whole = find_run(model, 37);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->first, 0);
    EXPECT_EQ(whole->last, 55);

    model.slots[20] = FREE;
    // From slot 5 the run reaches back over the week's start to 21 and forward to 19. In this
    // wrapped run a slot belongs if it is at least 21 or at most 19; slot 20 is neither.
    const auto run = find_run(model, 5);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->first, 21);
    EXPECT_EQ(run->last, 19);
    EXPECT_FALSE(run->contains(20));
}

TEST(FindRun, SlotOutsideTheWeekGivesNoRun) {
    scheduler_model kind2(2);
    // Slots run from 0 to 55, so 56 is the first number outside. A kind without slots has no valid
    // number, not even 0.
    EXPECT_FALSE(find_run(kind2, 56));
    scheduler_model empty(0);
    EXPECT_FALSE(find_run(empty, 0));
}

TEST(ApplyRange, StoresIntoPlainSingleAndWrappingRanges) {
    struct range_case { const char* name; int first; int last; std::initializer_list<int> expected; };
    const range_case cases[] = {
        {"first < last", 3, 6, {3, 4, 5, 6}},
        {"first == last", 9, 9, {9}},
        {"wrapping", 54, 1, {54, 55, 0, 1}},
        {"whole week", 0, 55, {}},  // every slot, checked below
    };
    for (const range_case& c : cases) {
        SCOPED_TRACE(c.name);
        scheduler_model model(2);
        ASSERT_TRUE(apply_range(ON_MOTION, {static_cast<std::uint16_t>(c.first), static_cast<std::uint16_t>(c.last), &model}));
        for (int s = 0; s < 56; ++s) {
            // An empty list stands for the whole week; otherwise only the listed slots count as
            // inside. Checking all 56 slots also catches a store outside the range.
            bool inside = c.expected.size() == 0;
            for (int e : c.expected)
                inside = inside || e == s;
            EXPECT_EQ(model.slots[s], inside ? ON_MOTION : FREE) << "slot " << s;
        }
    }
}

TEST(ApplyRange, ClearingATaskOverTheWeekEndClearsBothEnds) {
    scheduler_model model = week_with(3, {{167, ALWAYS}, {0, ALWAYS}, {1, ALWAYS}, {50, ALWAYS}});
    // The task is 167, 0 and 1, so the run found from slot 1 is 167 to 1. A loop counting up from
    // 167 while the slot is at most 1 would clear nothing.
    const auto task = find_run(model, 1);
    ASSERT_TRUE(task);
    ASSERT_TRUE(apply_range(FREE, *task));
    EXPECT_EQ(model.slots[167], FREE);
    EXPECT_EQ(model.slots[0], FREE);
    EXPECT_EQ(model.slots[1], FREE);
    EXPECT_EQ(model.slots[50], ALWAYS);
}

TEST(ApplyRange, AdjacentTasksWithEqualTriggersMergeAfterAnEdit) {
    scheduler_model model = week_with(2, {{10, ALWAYS}, {11, ALWAYS}, {12, ON_MOTION}, {13, ON_MOTION}});
    const auto second = find_run(model, 12);
    ASSERT_TRUE(second);
    // Only slots 12 and 13 are written. They now equal 10 and 11, so the next find_run sees one
    // run from 10 to 13 without a separate merge step.
    ASSERT_TRUE(apply_range(ALWAYS, *second));
    const auto merged = find_run(model, 10);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->first, 10);
    EXPECT_EQ(merged->last, 13);
}

TEST(ApplyRange, RangeOutsideTheModelOrWithoutOneChangesNothing) {
    scheduler_model model = week_with(2, {{3, ALWAYS}});
    const scheduler_model before = model;
    // The range is checked before the first store. Although 0 to 55 would be valid, last = 56
    // rejects the whole call and no slot is written.
    EXPECT_FALSE(apply_range(ON_MOTION, {0, 56, &model}));
    EXPECT_FALSE(apply_range(ON_MOTION, {60, 2, &model}));
    EXPECT_FALSE(apply_range(ON_MOTION, {0, 3, nullptr}));
    EXPECT_EQ(model.slots, before.slots);
}

// The model type settles the kind and the offered triggers after each record.
TEST(SettleSchedule, ModelTypeDecidesKindTriggersAndWhetherTheModelSurvives) {
    enum start { NONE, KIND2, KIND3_PIR };
    // created is the expected return value and data_kept tells whether slot 4 keeps its task.
    // kind_after 0 means that no model is left, and the remaining columns are then not checked.
    struct settle_case { int model_type; start before; int kind_after; bool created; bool data_kept; int pir; };
    // Types 1, 3 and 4 need kind 2, and 5 to 8 need kind 3; the other types listed end without a
    // schedule. A model that already has the right kind keeps its slots, but its offer is set
    // anew: type 7 takes PIR away from a kind 3 week that had it, and only type 6 offers it.
    const settle_case cases[] = {
        {1, NONE, 2, true, false, 0},       {3, KIND2, 2, false, true, 0},     {4, KIND3_PIR, 2, true, false, 0},
        {5, NONE, 3, true, false, 0},       {7, KIND3_PIR, 3, false, true, 0}, {8, KIND2, 3, true, false, 0},
        {6, NONE, 3, true, false, 1},       {6, KIND3_PIR, 3, false, true, 1},
        {2, KIND2, 0, false, false, 0},     {0, KIND3_PIR, 0, false, false, 0}, {9, KIND2, 0, false, false, 0},
        {-1, NONE, 0, false, false, 0},
    };
    for (const settle_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model type " << c.model_type << ", start " << c.before);
        std::unique_ptr<scheduler_model> model;
        if (c.before == KIND2)
            model = std::make_unique<scheduler_model>(week_with(2, {{4, ALWAYS}}));
        if (c.before == KIND3_PIR) {
            model = std::make_unique<scheduler_model>(week_with(3, {{4, ALWAYS}}));
            model->offered_triggers.pir = 1;
        }
        // The pointer is passed by name because the call may replace or clear it. True means that
        // a new, free week was created; keeping a model and removing one both give false.
        EXPECT_EQ(settle_schedule_for_model_type(model, c.model_type), c.created);
        if (c.kind_after == 0) {
            EXPECT_EQ(model, nullptr);
            continue;
        }
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->kind, c.kind_after);
        EXPECT_EQ(model->slots[4], c.data_kept ? ALWAYS : FREE);
        EXPECT_EQ(model->offered_triggers, (scheduler_slot{1, 1, 1, 1, static_cast<std::uint8_t>(c.pir), 0}));
    }
}

}  // namespace
}  // namespace hvx::setup
