// The weekly grid driven by the pointer: drags create tasks over exactly the
// dragged slots and never enter another task or wrap over the week's end; a
// right-click on a task edits or deletes all of it; the drawing comes from
// the cell bitmaps.

#include "setup_tool/resources/bitmap_resources.h"
#include "setup_tool/scheduler/scheduler_config_dialog.h"
#include "setup_tool/scheduler/scheduler_dialog.h"
#include "setup_tool/scheduler/scheduler_table.h"
#include "setup_tool/scheduler/tests/ui/scheduler_ui_support.h"

#include <gtest/gtest.h>
#include <memory>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

namespace hvx::setup::testing {
namespace {

constexpr scheduler_slot FREE{};
constexpr scheduler_slot ALWAYS{1, 0, 0, 0, 0, 0};
constexpr scheduler_slot ON_VOICE{1, 1, 0, 0, 0, 0};
constexpr scheduler_slot ON_MOTION{1, 0, 1, 0, 0, 0};

void fill(scheduler_model& model, int first, int last, const scheduler_slot& value) {
    for (int s = first; s <= last; ++s)
        model.slots.at(std::size_t(s)) = value;
}

// The slots of the model that differ from `value`, as first-last pairs.
std::vector<std::pair<int, int>> runs_of(const scheduler_model& model, const scheduler_slot& value) {
    std::vector<std::pair<int, int>> runs;
    for (int s = 0; s < int(model.slots.size()); ++s) {
        if (!(model.slots[std::size_t(s)] == value))
            continue;
        if (!runs.empty() && runs.back().second == s - 1)
            runs.back().second = s;
        else
            runs.push_back({s, s});
    }
    return runs;
}

class SchedulerTableTest : public ::testing::Test {
protected:
    void TearDown() override {
        end_all_modals();
        if (dialog)
            dialog->Destroy();
        settle(50ms);
    }

    // A schedule dialog over `model`, shown without a modal loop so that
    // the test drives its grid directly.
    void open(scheduler_model& model) {
        recorder = &model;
        dialog = new scheduler_dialog(nullptr, "Schedule Settings", model);
        dialog->Show();
        ASSERT_TRUE(run_event_loop_until([&] { return dialog->IsShownOnScreen(); }));
        settle(300ms);
        table = dialog->table();
    }

    wxPoint centre_of_cell(int day, int row) const {
        const wxSize cell = table->tools().cell_size();
        return {cell.x * day + cell.x / 2, cell.y * row + cell.y / 2};
    }

    // Drags from one cell to another through the cells between and lets
    // the task dialog that opens on the release end with `answer`.
    void drag_and_answer(wxPoint from, wxPoint to, int answer, const std::function<void(scheduler_config_dialog&)>& tick = {}) {
        std::vector<wxPoint> path;
        for (int k = 1; k <= 4; ++k)
            path.push_back(from + (to - from) * k / 4);
        mouse.press_and_move(table, from, path);
        answer_next_task_dialog(answer, tick);
        mouse.up();
        ASSERT_TRUE(run_event_loop_until([&] { return script && script->finished(); }));
        settle();
    }

    // The next task dialog: its title is kept, `tick` may change it, then it
    // is confirmed or cancelled with a real click.
    void answer_next_task_dialog(int answer, const std::function<void(scheduler_config_dialog&)>& tick = {}) {
        script = std::make_unique<step_script>();
        script->add([this] {
            task = table->open_task_dialog();
            return task && task->IsShownOnScreen();
        });
        script->then([this] { task_titles.push_back(task->GetTitle()); });
        if (tick)
            script->then([this, tick] { tick(*task); });
        script->then([this, answer] { mouse.click(task->FindWindow(answer)); });
        script->add([this] { return table->open_task_dialog() == nullptr; });
        script->start();
    }

    pointer mouse;
    scheduler_model* recorder = nullptr;
    scheduler_dialog* dialog = nullptr;
    scheduler_table* table = nullptr;
    scheduler_config_dialog* task = nullptr;
    std::unique_ptr<step_script> script;
    std::vector<wxString> task_titles;
};

TEST_F(SchedulerTableTest, DragCreatesATaskOverExactlyTheDraggedSlotsOnlyInTheWorkingCopy) {
    scheduler_model model(2);
    open(model);

    // Monday 06:00 down to 15:00: slots 10 … 13.
    drag_and_answer(centre_of_cell(1, 2), centre_of_cell(1, 5), wxID_OK);
    EXPECT_EQ(task_titles, (std::vector<wxString>{"Create Task"}));
    EXPECT_EQ(runs_of(table->working_model(), ALWAYS), (std::vector<std::pair<int, int>>{{10, 13}}));
    EXPECT_EQ(runs_of(model, FREE), (std::vector<std::pair<int, int>>{{0, 55}}));
    EXPECT_FALSE(table->drag());

    // Upwards on Wednesday, 18:00 to 09:00: slots 19 … 22, a task of its own.
    drag_and_answer(centre_of_cell(2, 6), centre_of_cell(2, 3), wxID_OK);
    EXPECT_EQ(runs_of(table->working_model(), ALWAYS), (std::vector<std::pair<int, int>>{{10, 13}, {19, 22}}));
    EXPECT_EQ(table->tools().cells()[19].image->index, CELL_START);
    EXPECT_EQ(table->tools().cells()[22].image->index, CELL_END);

    // A cancelled dialog creates nothing.
    drag_and_answer(centre_of_cell(5, 0), centre_of_cell(5, 7), wxID_CANCEL);
    EXPECT_EQ(runs_of(table->working_model(), ALWAYS), (std::vector<std::pair<int, int>>{{10, 13}, {19, 22}}));
}

TEST_F(SchedulerTableTest, DragAcrossATaskStopsBeforeItAndPressingOnATaskStartsNone) {
    scheduler_model model(2);
    fill(model, 12, 12, ON_MOTION);  // Monday 12:00
    open(model);

    // From Monday 03:00 down past the task to 21:00.
    mouse.press_and_move(table, centre_of_cell(1, 1), {centre_of_cell(1, 3), centre_of_cell(1, 5), centre_of_cell(1, 7)});
    ASSERT_TRUE(table->drag());
    EXPECT_EQ(table->drag()->current, 11);
    answer_next_task_dialog(wxID_OK);
    mouse.up();
    ASSERT_TRUE(run_event_loop_until([&] { return script->finished(); }));
    EXPECT_EQ(runs_of(table->working_model(), ALWAYS), (std::vector<std::pair<int, int>>{{9, 11}}));
    EXPECT_EQ(runs_of(table->working_model(), ON_MOTION), (std::vector<std::pair<int, int>>{{12, 12}}));

    // A press on a task cell starts no drag.
    mouse.press_and_move(table, centre_of_cell(1, 4), {centre_of_cell(1, 6)});
    EXPECT_FALSE(table->drag());
    mouse.up();
    settle(200ms);
    EXPECT_EQ(table->open_task_dialog(), nullptr);
}

TEST_F(SchedulerTableTest, DragNeverWrapsFromSaturdayIntoSunday) {
    for (int kind : {2, 3}) {
        SCOPED_TRACE(kind);
        scheduler_model model(kind);
        const int per_day = geometry_of(kind).slots_per_day;
        const int n = model.slots_per_week();
        // Tasks from Sunday's fifth row up to Saturday's third-last: the free
        // run over the week's end wraps.
        fill(model, 4, n - 3, ALWAYS);
        open(model);

        // From Saturday's second-last row on towards Sunday's first rows.
        drag_and_answer(centre_of_cell(6, per_day - 2), centre_of_cell(0, 1), wxID_OK);
        const scheduler_model& working = table->working_model();
        EXPECT_EQ(working.slots[std::size_t(n - 2)], ALWAYS);
        EXPECT_EQ(working.slots[std::size_t(n - 1)], FREE);
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(working.slots[std::size_t(s)], FREE) << s;
        dialog->Destroy();
        dialog = nullptr;
        settle(100ms);
    }
}

TEST_F(SchedulerTableTest, RightClickOnAFreeCellShowsNoMenu) {
    scheduler_model model(2);
    fill(model, 20, 21, ALWAYS);
    open(model);
    int menus = 0;
    table->set_menu_presenter([&](wxMenu&, const wxPoint&) { ++menus; });

    mouse.click_at(table, centre_of_cell(3, 3), wxMOUSE_BTN_RIGHT);
    settle(200ms);
    EXPECT_EQ(menus, 0);
    EXPECT_FALSE(table->highlight());

    // On a task the menu comes, and the whole task is highlighted.
    mouse.click_at(table, centre_of_cell(2, 5), wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(run_event_loop_until([&] { return menus == 1; }));
    ASSERT_TRUE(table->highlight());
    EXPECT_EQ(table->highlight()->first, 20);
    EXPECT_EQ(table->highlight()->last, 21);
}

TEST_F(SchedulerTableTest, EditAndDeleteATaskOverTheWeeksEnd) {
    scheduler_model model(2);
    fill(model, 54, 55, ON_VOICE);
    fill(model, 0, 1, ON_VOICE);
    open(model);

    // The menu's choice is sent as the popup would send it.
    int chosen = 0;
    wxString labels;
    table->set_menu_presenter([&](wxMenu& menu, const wxPoint&) {
        labels = menu.GetLabelText(scheduler_table::ID_EDIT_TASK) + "|" + menu.GetLabelText(scheduler_table::ID_DELETE_TASK);
        wxCommandEvent command(wxEVT_MENU, chosen);
        table->GetEventHandler()->ProcessEvent(command);
    });

    // Edit from Sunday's first cell: voice off, motion on, for all four slots.
    chosen = scheduler_table::ID_EDIT_TASK;
    bool started_triggering = false;
    answer_next_task_dialog(wxID_OK, [&](scheduler_config_dialog& d) {
        started_triggering = d.triggering_button()->GetValue() && d.check_boxes().at(0)->GetValue();
        d.check_boxes().at(0)->SetValue(false);  // voice
        d.check_boxes().at(2)->SetValue(true);   // motion
    });
    mouse.click_at(table, centre_of_cell(0, 0), wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(run_event_loop_until([&] { return script->finished(); }));
    EXPECT_EQ(labels, "Edit Task|Delete Task");
    EXPECT_EQ(task_titles, (std::vector<wxString>{"Edit Task"}));
    EXPECT_TRUE(started_triggering);
    EXPECT_EQ(runs_of(table->working_model(), ON_MOTION), (std::vector<std::pair<int, int>>{{0, 1}, {54, 55}}));
    EXPECT_FALSE(table->highlight());
    EXPECT_EQ(table->tools().cells()[54].image->index, CELL_START);
    EXPECT_EQ(table->tools().cells()[1].image->index, CELL_END);

    // Delete from Saturday's last cell clears both ends.
    chosen = scheduler_table::ID_DELETE_TASK;
    mouse.click_at(table, centre_of_cell(6, 7), wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(run_event_loop_until([&] { return runs_of(table->working_model(), FREE).front().first == 0; }));
    EXPECT_EQ(runs_of(table->working_model(), FREE), (std::vector<std::pair<int, int>>{{0, 55}}));
    EXPECT_EQ(runs_of(model, ON_VOICE), (std::vector<std::pair<int, int>>{{0, 1}, {54, 55}}));
}

TEST_F(SchedulerTableTest, NewTaskEqualToItsNeighbourMergesWithIt) {
    scheduler_model model(2);
    fill(model, 8, 9, ALWAYS);
    open(model);
    drag_and_answer(centre_of_cell(1, 2), centre_of_cell(1, 3), wxID_OK);
    EXPECT_EQ(runs_of(table->working_model(), ALWAYS), (std::vector<std::pair<int, int>>{{8, 11}}));
    EXPECT_EQ(table->tools().cells()[8].image->index, CELL_START);
    EXPECT_EQ(table->tools().cells()[9].image->index, CELL_MIDDLE);
    EXPECT_EQ(table->tools().cells()[11].image->index, CELL_END);
}

// ---- drawing -----------------------------------------------------------------

// Whether the part of `drawn` at `at` shows exactly `expected`.
bool shows(const wxImage& drawn, wxPoint at, const wxBitmap& expected) {
    const wxImage want = expected.ConvertToImage();
    for (int y = 0; y < want.GetHeight(); ++y)
        for (int x = 0; x < want.GetWidth(); ++x)
            if (drawn.GetRed(at.x + x, at.y + y) != want.GetRed(x, y) ||
                drawn.GetGreen(at.x + x, at.y + y) != want.GetGreen(x, y) ||
                drawn.GetBlue(at.x + x, at.y + y) != want.GetBlue(x, y))
                return false;
    return true;
}

wxImage draw_table(const scheduler_table_tools& tools, const drag_selection* drag = nullptr,
                   const scheduler_range* highlight = nullptr) {
    wxBitmap canvas(TABLE_WIDTH, TABLE_HEIGHT, 24);
    wxMemoryDC dc(canvas);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    tools.draw(dc, drag, highlight);
    dc.SelectObject(wxNullBitmap);
    return canvas.ConvertToImage();
}

TEST(SchedulerTableDrawing, KindThreeDrawsEdgeAndCenterRowsAndOfferedIconsOnly) {
    scheduler_model model(3);
    fill(model, 4, 5, {1, 1, 0, 0, 1, 0});     // Sunday 04:00, voice and PIR
    fill(model, 24 + 3, 24 + 3, {1, 0, 0, 0, 1, 0});  // Monday 03:00, PIR only
    auto tools = scheduler_table_tools::create(3);
    tools->rebuild(model);
    wxImage drawn = draw_table(*tools);
    EXPECT_TRUE(shows(drawn, {0, 80}, load_resource_bitmap("IDR_SCHEDULE_II_SLOT_START_CENTER").GetSubBitmap(wxRect(0, 0, 8, 20))));
    EXPECT_TRUE(shows(drawn, {100, 60}, load_resource_bitmap("IDR_SCHEDULE_II_SLOT_SINGLE_EDGE")));
    EXPECT_TRUE(shows(drawn, {0, 100}, load_resource_bitmap("IDR_SCHEDULE_II_SLOT_END_CENTER")));
    EXPECT_TRUE(shows(drawn, {0, 60}, load_resource_bitmap("IDR_SCHEDULE_II_SLOT_EMPTY_EDGE")));
    // Without a PIR offer only the voice icon shows, at (+8, +5).
    EXPECT_TRUE(shows(drawn, {8, 85}, load_resource_bitmap("IDR_SCHEDULE_SLOT_CFG_VOX")));
    EXPECT_FALSE(shows(drawn, {24, 85}, load_resource_bitmap("IDR_SCHEDULE_SLOT_CFG_PIR")));
    EXPECT_EQ(tools->cells()[27].icons.size(), 0u);

    model.offered_triggers.pir = 1;
    tools->rebuild(model);
    drawn = draw_table(*tools);
    EXPECT_TRUE(shows(drawn, {24, 85}, load_resource_bitmap("IDR_SCHEDULE_SLOT_CFG_PIR")));
    EXPECT_TRUE(shows(drawn, {108, 65}, load_resource_bitmap("IDR_SCHEDULE_SLOT_CFG_PIR")));

    // Highlighted, the task draws its selected images and icons.
    const scheduler_range task = *find_run(model, 4);
    drawn = draw_table(*tools, nullptr, &task);
    EXPECT_TRUE(shows(drawn, {0, 100}, load_resource_bitmap("IDR_SCHEDULE_II_SLOT_END_SELECT_CENTER")));
    EXPECT_TRUE(shows(drawn, {8, 85}, load_resource_bitmap("IDR_SCHEDULE_SLOT_CFG_VOX_SELECT")));
    // The other task is drawn as before.
    EXPECT_TRUE(shows(drawn, {100, 60}, load_resource_bitmap("IDR_SCHEDULE_II_SLOT_SINGLE_EDGE").GetSubBitmap(wxRect(0, 0, 8, 20))));
    EXPECT_TRUE(shows(drawn, {108, 65}, load_resource_bitmap("IDR_SCHEDULE_SLOT_CFG_PIR")));
}

TEST(SchedulerTableDrawing, KindTwoDrawsIconsWheneverSetAndTheDragSelection) {
    scheduler_model model(2);
    fill(model, 9, 10, {1, 1, 1, 1, 1, 0});  // Monday 03:00-09:00, every trigger
    model.offered_triggers = {1, 0, 0, 0, 0, 0};  // kind 2 does not look at the offer
    auto tools = scheduler_table_tools::create(2);
    tools->rebuild(model);
    wxImage drawn = draw_table(*tools);
    EXPECT_TRUE(shows(drawn, {100, 60}, load_resource_bitmap("IDR_SCHEDULE_I_SLOT_START").GetSubBitmap(wxRect(0, 0, 11, 60))));
    EXPECT_TRUE(shows(drawn, {111, 67}, load_resource_bitmap("IDR_SCHEDULE_SLOT_CFG_VOX")));
    EXPECT_TRUE(shows(drawn, {127, 67}, load_resource_bitmap("IDR_SCHEDULE_SLOT_CFG_VIB")));
    EXPECT_TRUE(shows(drawn, {143, 67}, load_resource_bitmap("IDR_SCHEDULE_SLOT_CFG_MOTION")));
    EXPECT_TRUE(shows(drawn, {100, 120}, load_resource_bitmap("IDR_SCHEDULE_I_SLOT_END")));

    drag_selection drag = *start_drag(model, 20);
    move_drag(drag, 22);
    drawn = draw_table(*tools, &drag);
    EXPECT_TRUE(shows(drawn, {200, 240}, load_resource_bitmap("IDR_SCHEDULE_I_SLOT_START_SELECT")));
    EXPECT_TRUE(shows(drawn, {200, 300}, load_resource_bitmap("IDR_SCHEDULE_I_SLOT_MIDDLE_SELECT")));
    EXPECT_TRUE(shows(drawn, {200, 360}, load_resource_bitmap("IDR_SCHEDULE_I_SLOT_END_SELECT")));
    EXPECT_TRUE(shows(drawn, {200, 420}, load_resource_bitmap("IDR_SCHEDULE_I_SLOT_EMPTY")));
}

}  // namespace
}  // namespace hvx::setup::testing
