// The schedule editor in the setup tool's window on the virtual recorder:
// "Edit...", a dragged task with its triggers, the tick, then the sync sends
// the settings block with byte 9 = 5 and the new chunks; a recorder pulled
// out ends the warning, the task dialog and the schedule dialog as cancelled.

#include "setup_tool/app/tests/main_frame_fixture.h"
#include "setup_tool/layout/layout_ImgButton.h"
#include "setup_tool/pages/app_pageSettingsLayout.h"
#include "setup_tool/pages/option_group.h"
#include "setup_tool/scheduler/scheduler_chunk.h"
#include "setup_tool/scheduler/scheduler_config_dialog.h"
#include "setup_tool/scheduler/scheduler_config_warning.h"
#include "setup_tool/scheduler/scheduler_dialog.h"
#include "setup_tool/scheduler/scheduler_table.h"
#include "setup_tool/scheduler/tests/ui/scheduler_ui_support.h"

#include <wx/checkbox.h>
#include <wx/modalhook.h>
#include <wx/hyperlink.h>
#include <wx/radiobut.h>

namespace hvx::setup::testing {
namespace {

// Every schedule dialog's modal end, in order, with its answer.
class modal_ends : public wxModalDialogHook {
public:
    // The hook sees modal dialogs from construction to destruction of this object, so a test
    // creates it just before the dialogs it wants to count.
    modal_ends() { Register(); }
    ~modal_ends() override { Unregister(); }
    std::vector<std::pair<wxString, int>> ended;

protected:
    // wxID_NONE lets the dialog open as usual; any other value would be returned from ShowModal()
    // without showing it.
    int Enter(wxDialog*) override { return wxID_NONE; }
    void Exit(wxDialog* dialog) override { ended.push_back({dialog->GetTitle(), dialog->GetReturnCode()}); }
};

struct sync_case {
    const char* model;
    int kind;
    grid_cell from, to;
    // The slots the drag has to cover, lowest first whichever way it went. A slot is the day times
    // the rows per day plus the row.
    int first, last;
};

class ScheduleEditorTest : public MainFrameTest {
protected:
    void TearDown() override {
        // Dialogs still open are ended before the base class takes down what they were opened
        // from.
        end_all_modals();
        MainFrameTest::TearDown();
    }

    // The custom settings page of the recorder with its schedule option chosen.
    void open_settings_with_schedule_chosen(const std::string& model) {
        plug_recorder("cam", model);
        create_frame(SETTINGS_MODE_CUSTOM);
        ASSERT_TRUE(wait_for_connected());
        click_tab(TAB_SETTINGS);
        // Set before the link is clicked, as the frame gets its schedule dialog from this factory.
        frame->set_schedule_dialog_factory(make_scheduler_dialog);
        auto& page = dynamic_cast<app_pageSettingsLayout&>(shown_page());
        wxRadioButton* schedule = nullptr;
        for (const auto& row : page.rows())
            for (std::size_t i = 0; i < row->option_count(); ++i)
                if (row->option(i).value() == 5 && row->option(i).extra_control())
                    schedule = row->option(i).radio_button();
        // The schedule option is the one with value 5 and an extra control; 5 is also what the
        // sync test expects in byte 9 of the settings.
        ASSERT_NE(schedule, nullptr);
        choose(schedule);
        link = page.edit_link();
        ASSERT_NE(link, nullptr);
        ASSERT_TRUE(link->IsEnabled());
        // The link is clicked with the real pointer, so it has to be in view on the screen first.
        scroll_into_view(link);
        settle(200ms);
    }

    // Turns the mouse wheel over the page until `window` is inside its view.
    static void scroll_into_view(wxWindow* window) {
        layout_ScolledPanel* scroller = nullptr;
        // Climbs from the window through its parents to the nearest scrolling panel.
        for (wxWindow* w = window; w && !scroller; w = w->GetParent())
            scroller = dynamic_cast<layout_ScolledPanel*>(w);
        ASSERT_NE(scroller, nullptr);
        for (int turns = 0; turns < 40; ++turns) {
            const wxRect view = scroller->GetScreenRect();
            // The whole window has to be inside, compared in screen coordinates because the two
            // have different parents.
            if (view.Contains(window->GetScreenRect()))
                return;
            wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
            // One notch downwards: a rotation of minus one delta. The event is handed straight to
            // the panel, so the pointer need not be over it. After 40 notches the search gives up
            // with a failure.
            wheel.m_wheelRotation = -120;
            wheel.m_wheelDelta = 120;
            wheel.SetEventObject(scroller);
            scroller->GetEventHandler()->ProcessEvent(wheel);
            settle(50ms);
        }
        FAIL() << "the window never came into view";
    }

    scheduler_dialog* schedule_dialog() const {
        // Null when no such dialog is open, so the scripts use it both to wait for the dialog and
        // to wait until it is gone.
        return dynamic_cast<scheduler_dialog*>(shown_modal("Schedule Settings"));
    }

    // Steps: wait for the schedule dialog, drag in its grid from one cell to
    // another, and wait for the task dialog the release opens.
    void drag_steps(grid_cell from, grid_cell to) {
        // The script is written before the dialog exists. This step stores the pointer, and the
        // steps after it read the member only when they run.
        script->add([this] {
            dialog = schedule_dialog();
            return dialog != nullptr;
        });
        // Called inside the steps, as it needs the open dialog. With the kind 2 cells of 100 by 60
        // pixels, day 2 and row 1 give the point (250, 90).
        auto centre = [this](grid_cell c) {
            const wxSize cell = dialog->table()->tools().cell_size();
            return wxPoint(cell.x * c.day + cell.x / 2, cell.y * c.row + cell.y / 2);
        };
        script->then([=, this] { mouse.move(dialog->table(), centre(from)); });
        script->then([this] { mouse.down(); });
        // A stop halfway gives the grid a move between the two ends, as a hand drag would.
        script->then([=, this] { mouse.move(dialog->table(), (centre(from) + centre(to)) / 2); });
        script->then([=, this] { mouse.move(dialog->table(), centre(to)); });
        script->then([this] { mouse.up(); });
        // The release opens the task dialog in a nested modal loop, in which the rest of the
        // script goes on running.
        script->add([this] {
            task = dialog->table()->open_task_dialog();
            return task && task->IsShownOnScreen();
        });
    }
    void click_image_button_steps(std::function<layout_ImgButton*()> button) {
        // The button is asked for through a function because its dialog is not open yet when these
        // steps are added.
        script->then([=, this] { mouse.move(button(), wxPoint(button()->GetSize().x / 2, 19)); });
        script->then([this] { mouse.down(); });
        script->then([this] { mouse.up(); });
    }

    void edit_confirm_and_sync(const sync_case& r);

    pointer mouse;
    std::unique_ptr<step_script> script = std::make_unique<step_script>();
    // These three point to windows owned by the frame or the dialogs. The dialog pointers are
    // valid only while their dialog is open.
    wxGenericHyperlinkCtrl* link = nullptr;
    scheduler_dialog* dialog = nullptr;
    scheduler_config_dialog* task = nullptr;
};

// The chunks the recorder holds now equal those of `expected` (the week
// start time is the sender's clock and not compared).
void expect_recorder_chunks(const sim::RecorderState& state, const scheduler_model& expected) {
    for (int index = 0; index < chunk_count(expected.kind); ++index) {
        SCOPED_TRACE(index);
        std::array<std::uint8_t, SCHEDULE_CHUNK_SIZE> want{};
        // Built with an empty clock. Bytes 2 to 5, which hold the week start time, are therefore
        // left out: bytes 0 and 1 are compared, then everything from byte 6 on.
        ASSERT_EQ(build_chunk(expected, index, week_clock{}, chunk_bytes(want)), chunk_status::ok);
        const sim::ScheduleChunk& got = state.chunks[std::size_t(index)];
        EXPECT_EQ(got[0], want[0]);
        EXPECT_EQ(got[1], want[1]);
        EXPECT_TRUE(std::equal(want.begin() + 6, want.end(), got.begin() + 6));
    }
}

// "Edit...", a task dragged over `from` … `to` recording on motion, the
// tick; then the sync.
void ScheduleEditorTest::edit_confirm_and_sync(const sync_case& r) {
    open_settings_with_schedule_chosen(r.model);
    scheduler_model before(r.kind);
    {
        // The link's worker can put another schedule in place, so the model is read and copied
        // under the lock. The copy is what the result is measured against later.
        std::lock_guard guard(frame->data_model().lock);
        ASSERT_TRUE(frame->data_model().schedule);
        ASSERT_EQ(frame->data_model().schedule->kind, r.kind);
        ASSERT_TRUE(before.assign_from(*frame->data_model().schedule));
    }

    drag_steps(r.from, r.to);
    script->then([this] { mouse.click(task->triggering_button()); });
    script->then([this] { mouse.click(task->check_boxes().at(2)); });  // motion
    script->then([this] { mouse.click(task->FindWindow(wxID_OK)); });
    // The tick may be clicked only after the task dialog has gone, since a modal dialog keeps
    // input from the window under it.
    script->add([this] { return dialog->table()->open_task_dialog() == nullptr; });
    click_image_button_steps([this] { return dialog->confirm_button(); });
    script->add([this] { return schedule_dialog() == nullptr; });
    script->start();
    // Clicked after the script has started, so that the script is already running when the
    // dialog's modal loop begins.
    mouse.click(link);
    ASSERT_TRUE(run_event_loop_until([&] { return script->finished(); }, 30s)) << script->steps_done();

    scheduler_model expected(r.kind);
    // Starting from the old slots, the comparison also shows that no slot outside the drag has
    // changed.
    ASSERT_TRUE(expected.assign_from(before));
    for (int s = r.first; s <= r.last; ++s)
        expected.slots[std::size_t(s)] = {1, 0, 1, 0, 0, 0};
    {
        std::lock_guard guard(frame->data_model().lock);
        EXPECT_EQ(frame->data_model().schedule->slots, expected.slots);
    }
    EXPECT_EQ(status_text(), "Settings Not Sync");

    click_sync();
    ASSERT_TRUE(run_event_loop_until([&] { return status_text() == "Settings Saved"; }, 20s));
    // The chunk-0 write asks for one more read; let it land.
    settle(500ms);
    const sim::RecorderState after = *bus.recorder_state("cam");
    EXPECT_EQ(after.settings[9], 5);
    expect_recorder_chunks(after, expected);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ScheduleEditorTest, KindTwoTaskConfirmedMarksThePageNotSyncedAndTheSyncWritesItsChunk) {
    // Kind 2 has 8 rows a day, so day 2 with rows 1 to 3 covers slots 2 * 8 + 1 = 17 to 2 * 8 + 3
    // = 19.
    edit_confirm_and_sync({"R42", 2, {2, 1}, {2, 3}, 17, 19});
}

TEST_F(ScheduleEditorTest, KindThreeTaskConfirmedMarksThePageNotSyncedAndTheSyncWritesItsChunks) {
    // Kind 3 has 24 rows a day, and this drag goes upwards: it starts at slot 3 * 24 + 20 = 92 and
    // ends at 3 * 24 + 5 = 77.
    edit_confirm_and_sync({"R45", 3, {3, 20}, {3, 5}, 77, 92});
}

TEST_F(ScheduleEditorTest, DialogEditsACopyAndTheConfirmedCopyGoesToTheScheduleTheRecorderHasThen) {
    open_settings_with_schedule_chosen("R42");
    scheduler_model* recorder_schedule = nullptr;
    {
        std::lock_guard guard(frame->data_model().lock);
        recorder_schedule = frame->data_model().schedule.get();
    }
    scheduler_model* handed = nullptr;
    // Takes the place of the factory set while the page was opened, so it has to come after that
    // call. It notes which model the frame hands over and then makes the usual dialog.
    frame->set_schedule_dialog_factory(
        [&](wxWindow* parent, const wxString& title, wxLocale* locale, scheduler_model* model) {
            handed = model;
            return make_scheduler_dialog(parent, title, locale, model);
        });

    // While the dialog is open the link's worker re-reads the recorder and
    // puts a new schedule in place of the old one (kept alive here, so that
    // a dialog still holding the old one shows as a failure, not a crash).
    std::unique_ptr<scheduler_model> replaced;
    script->add([this] {
        dialog = schedule_dialog();
        return dialog != nullptr;
    });
    script->then([&] {
        std::lock_guard guard(frame->data_model().lock);
        // The old schedule is moved out under the lock before the new one takes its place, and the
        // working copy is edited after the swap. The confirmed slots therefore have to land in a
        // model the dialog never saw.
        replaced = std::move(frame->data_model().schedule);
        frame->data_model().schedule = scheduler_model::create(2);
        dialog->table()->working_model().slots[3] = {1, 0, 0, 1, 0, 0};
    });
    click_image_button_steps([this] { return dialog->confirm_button(); });
    script->add([this] { return schedule_dialog() == nullptr; });
    script->start();
    mouse.click(link);
    ASSERT_TRUE(run_event_loop_until([&] { return script->finished(); }, 30s)) << script->steps_done();

    EXPECT_NE(handed, nullptr);
    EXPECT_NE(handed, recorder_schedule);
    {
        std::lock_guard guard(frame->data_model().lock);
        EXPECT_EQ(frame->data_model().schedule->slots[3], (scheduler_slot{1, 0, 0, 1, 0, 0}));
    }
    // The schedule that was replaced must not receive the edit.
    EXPECT_EQ(replaced->slots[3], scheduler_slot{});
    EXPECT_EQ(status_text(), "Settings Not Sync");
}

TEST_F(ScheduleEditorTest, CancelledScheduleDialogLeavesTheRecordersModelAndPageAlone) {
    open_settings_with_schedule_chosen("R42");
    drag_steps({1, 1}, {1, 2});
    // The task is confirmed and so reaches the working copy; only the schedule dialog around it is
    // cancelled.
    script->then([this] { mouse.click(task->FindWindow(wxID_OK)); });
    script->add([this] { return dialog->table()->open_task_dialog() == nullptr; });
    click_image_button_steps([this] { return dialog->cancel_button(); });
    script->add([this] { return schedule_dialog() == nullptr; });
    script->start();
    const wxString status_before = status_text();
    mouse.click(link);
    ASSERT_TRUE(run_event_loop_until([&] { return script->finished(); }, 30s)) << script->steps_done();
    {
        std::lock_guard guard(frame->data_model().lock);
        // Expects an empty schedule, so the test relies on the recorder having no tasks to begin
        // with.
        for (const scheduler_slot& slot : frame->data_model().schedule->slots)
            EXPECT_EQ(slot.record, 0);
    }
    EXPECT_EQ(status_text(), status_before);
}

TEST_F(ScheduleEditorTest, UnplugWithTheTaskDialogAndTheWarningOpenEndsAllThreeInnermostFirst) {
    open_settings_with_schedule_chosen("R42");
    // Created after the settings page is open and before the link is clicked, so the list starts
    // with the dialogs of this test.
    modal_ends ends;
    drag_steps({4, 0}, {4, 1});
    script->then([this] { mouse.click(task->triggering_button()); });
    script->then([this] { mouse.click(task->FindWindow(wxID_OK)); });  // nothing ticked: the warning
    script->add([this] { return task->open_warning() && task->open_warning()->IsShownOnScreen(); });
    script->then([this] { ASSERT_EQ(bus.unplug("cam"), ""); });
    script->start();
    wxTimer safety;
    safety.Bind(wxEVT_TIMER, [](wxTimerEvent&) { end_all_modals(); });
    safety.StartOnce(30000);
    mouse.click(link);
    // The script is finished as soon as the recorder is pulled out, but the dialogs end later, so
    // the loop also waits for all three ends.
    ASSERT_TRUE(run_event_loop_until([&] { return script->finished() && ends.ended.size() == 3; }, 30s))
        << script->steps_done();

    // The modal loops are nested, so an outer ShowModal() can return only after the inner one has.
    EXPECT_EQ(ends.ended, (std::vector<std::pair<wxString, int>>{
                              {"Information", wxID_CANCEL}, {"Create Task", wxID_CANCEL},
                              {"Schedule Settings", wxID_CANCEL}}));
    ASSERT_TRUE(run_event_loop_until([&] { return every_page_in(1); }));
    EXPECT_EQ(status_text(), "DVR Disconnected");
}

}  // namespace
}  // namespace hvx::setup::testing
