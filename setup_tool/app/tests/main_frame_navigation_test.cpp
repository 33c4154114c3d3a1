// Tabs, the controls' events and the schedule link, through the window's
// real widgets and event table.

#include "setup_tool/app/tests/main_frame_fixture.h"

#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/hyperlink.h>
#include <wx/modalhook.h>

namespace hvx::setup::testing {
namespace {

// Drives the frame by clicking tabs and by feeding hand-made events to its handlers, then reads
// page, status text and tab images. ProcessEvent runs the handlers before it returns, so most
// checks follow directly without waiting. The schedule tests swap in their own dialogs through a
// factory: one answers them with a hook, the other lets real modal loops run and unplugs the
// recorder inside them. Each test connects an R42 first, since the expected pages and texts depend
// on it.
TEST_F(MainFrameTest, ClickingTheSelectedTabChangesNothing) {
    plug_recorder("cam", "R42");
    create_frame();
    ASSERT_TRUE(wait_for_connected());
    // A state other than the connected one, so a click that reset the page would show in the
    // status text.
    frame->page(PAGE_TIME).set_status(STATUS_NOT_SYNCED);
    const wxString before = status_text();

    click_tab(TAB_DATE_TIME);
    EXPECT_EQ(frame->current_page(), PAGE_TIME);
    EXPECT_EQ(tab(TAB_DATE_TIME)->visual_state(), 2);
    EXPECT_TRUE(tab(TAB_DATE_TIME)->selected());
    EXPECT_EQ(status_text(), before);

    // Hovering a selected tab does not change its image either.
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    tab(TAB_DATE_TIME)->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(tab(TAB_DATE_TIME)->visual_state(), 2);
}

TEST_F(MainFrameTest, SwitchingTabsMovesTheSelectionAndShowsThePagesOwnState) {
    plug_recorder("cam", "R42");
    create_frame(SETTINGS_MODE_CUSTOM);
    ASSERT_TRUE(wait_for_connected());
    // Three different states, so the status text alone tells which page the window took it from.
    frame->page(PAGE_SETTINGS_R42).set_status(STATUS_NOT_SYNCED);
    frame->page(PAGE_OPTION).set_status(STATUS_DONE);
    frame->page(PAGE_TIME).set_status(STATUS_CONNECTED);

    struct step {
        page_tab clicked;
        page_id shown;
        const char* status;
        const char* caption;
    };
    const step steps[] = {
        {TAB_SETTINGS, PAGE_SETTINGS_R42, "Settings Not Sync", "Sync Settings to DVR"},
        {TAB_OPTION, PAGE_OPTION, "Option Saved", "Save Option"},
        {TAB_DATE_TIME, PAGE_TIME, "DVR Connected", "Sync Date Time to DVR"},
    };
    // The window opens on the date and time tab, so that is the tab the first step must deselect.
    page_tab previous = TAB_DATE_TIME;
    for (const step& s : steps) {
        SCOPED_TRACE(s.status);
        click_tab(s.clicked);
        EXPECT_EQ(frame->current_page(), s.shown);
        EXPECT_EQ(status_text(), s.status);
        EXPECT_EQ(frame->chrome().sync_button->caption(), s.caption);
        EXPECT_TRUE(tab(s.clicked)->selected());
        // Image 2 belongs to the selected tab, image 0 to one that is neither selected nor
        // hovered.
        EXPECT_EQ(tab(s.clicked)->visual_state(), 2);
        if (previous != s.clicked) {
            EXPECT_FALSE(tab(previous)->selected());
            EXPECT_EQ(tab(previous)->visual_state(), 0);
        }
        // Goes through all pages, so a panel left visible beneath the new one is caught too.
        for (int id = 0; id < PAGE_COUNT; ++id)
            EXPECT_EQ(frame->page(id).panel()->IsShown(), id == s.shown) << "page " << id;
        previous = s.clicked;
    }
}

// What each control event does to the shown page's status.
TEST_F(MainFrameTest, ControlEventsMarkTheShownPageNotSynced) {
    plug_recorder("cam", "R42");
    create_frame(SETTINGS_MODE_CUSTOM);
    ASSERT_TRUE(wait_for_connected());

    struct row {
        page_tab on;
        wxEventType type;
        int id;
        int expected_state;
    };
    const row rows[] = {
        {TAB_SETTINGS, wxEVT_RADIOBUTTON, CONTROL_SETTINGS_RADIO, STATUS_NOT_SYNCED},
        {TAB_SETTINGS, wxEVT_RADIOBUTTON, CONTROL_CHOICE_RADIO, STATUS_NOT_SYNCED},
        {TAB_OPTION, wxEVT_COMBOBOX, CONTROL_LANGUAGE_COMBO, STATUS_NOT_SYNCED},
        {TAB_OPTION, wxEVT_COMBOBOX, CONTROL_MODE_COMBO, STATUS_NOT_SYNCED},
        // The date and time page decides on its own what a choice click means.
        {TAB_DATE_TIME, wxEVT_RADIOBUTTON, CONTROL_CHOICE_RADIO, STATUS_CONNECTED},
        // Another id is no control of the pages.
        {TAB_SETTINGS, wxEVT_RADIOBUTTON, 1007, STATUS_CONNECTED},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.id);
        if (tab(r.on)->selected())
            shown_page().set_status(STATUS_CONNECTED);
        else
            click_tab(r.on);
        // Clears what the row before left behind. The first row ends not synced, and without this
        // the second would pass even if its event did nothing.
        shown_page().set_status(STATUS_CONNECTED);
        wxCommandEvent changed(r.type, r.id);
        // The event goes straight to the frame and no control is touched, so type and id are what
        // select the handler.
        frame->GetEventHandler()->ProcessEvent(changed);
        EXPECT_EQ(shown_page().status_state(), r.expected_state);
    }
}

TEST_F(MainFrameTest, DateChangeMarksTheShownPageNotSynced) {
    plug_recorder("cam", "R42");
    create_frame();
    ASSERT_TRUE(wait_for_connected());
    // Choosing custom time alone leaves the status as it was; the date event below is what changes
    // it.
    choose(frame->time_page().custom_choice());
    EXPECT_EQ(status_text(), "DVR Connected");
    wxDateEvent changed(frame->time_page().date_picker(), wxDateTime::Now(), wxEVT_DATE_CHANGED);
    // A date event is a command event, so it climbs from the picker through its parents until a
    // handler takes it.
    frame->time_page().date_picker()->GetEventHandler()->ProcessEvent(changed);
    EXPECT_EQ(status_text(), "Custom Time Not Sync");
}

// Answers every modal dialog at once with a fixed id.
class answer_dialogs : public wxModalDialogHook {
public:
    // The hook is active exactly as long as the object lives, so a scoped instance cannot affect
    // later dialogs.
    explicit answer_dialogs(int answer) : answer_(answer) { Register(); }
    ~answer_dialogs() override { Unregister(); }
    int shown = 0;

protected:
    // wx calls this before a dialog goes modal. A result other than wxID_NONE becomes the return
    // value of ShowModal, and the dialog never appears.
    int Enter(wxDialog*) override {
        ++shown;
        return answer_;
    }
    void Exit(wxDialog*) override {}

private:
    int answer_;
};

TEST_F(MainFrameTest, ScheduleDialogConfirmedWithOkMarksTheSettingsPageNotSynced) {
    plug_recorder("cam", "R42");
    create_frame(SETTINGS_MODE_CUSTOM);
    ASSERT_TRUE(wait_for_connected());
    click_tab(TAB_SETTINGS);

    wxString title;
    // Stands in for the real schedule dialog with an empty one and keeps the title the frame asked
    // for.
    frame->set_schedule_dialog_factory([&](wxWindow* parent, const wxString& t, wxLocale*, scheduler_model*) {
        title = t;
        return new wxDialog(parent, wxID_ANY, t);
    });
    // Cancel has to come first: OK leaves the page not synced, and the "DVR Connected" expected
    // after Cancel would then fail.
    for (int answer : {wxID_CANCEL, wxID_OK}) {
        SCOPED_TRACE(answer);
        // A new hook per pass, so its count starts at 0 and must be 1 after the link event.
        answer_dialogs hook(answer);
        wxHyperlinkEvent link(frame, CONTROL_SCHEDULE_LINK, "");
        frame->GetEventHandler()->ProcessEvent(link);
        EXPECT_EQ(hook.shown, 1);
        EXPECT_EQ(title, "Schedule Settings");
        EXPECT_EQ(status_text(), answer == wxID_OK ? "Settings Not Sync" : "DVR Connected");
    }
}

}  // namespace
}  // namespace hvx::setup::testing

namespace hvx::setup::testing {
namespace {

// Keeps the code its modal loop ended with.
class remembering_dialog : public wxDialog {
public:
    // Both dialogs write to the same vector, which is held by reference and must outlive them.
    remembering_dialog(wxWindow* parent, const wxString& title, std::vector<int>& ended)
        : wxDialog(parent, wxID_ANY, title), ended_(ended) {}
    int ShowModal() override {
        int code = wxDialog::ShowModal();
        // Reached only once the modal loop has returned, so the entries stand in the order in
        // which the loops ended.
        ended_.push_back(code);
        return code;
    }

private:
    std::vector<int>& ended_;
};

TEST_F(MainFrameTest, UnplugEndsTheOpenScheduleDialogsInnermostFirstAsCancelled) {
    plug_recorder("cam", "R42");
    create_frame(SETTINGS_MODE_CUSTOM);
    ASSERT_TRUE(wait_for_connected());
    click_tab(TAB_SETTINGS);

    // The schedule dialog opens a task dialog of its own; while both run
    // their modal loops the recorder is pulled out.
    std::vector<int> ended;
    // The order is: link event, schedule dialog, 50 ms, task dialog, 50 ms, unplug. Each timer
    // fires inside the modal loop opened before it.
    wxTimer open_task;
    wxTimer pull_out;
    wxTimer safety;
    frame->set_schedule_dialog_factory([&](wxWindow* parent, const wxString& title, wxLocale*, scheduler_model*) {
        auto* schedule = new remembering_dialog(parent, title, ended);
        // The schedule pointer is captured by value because it is a local of the factory, which
        // has returned by the time the timer fires.
        open_task.Bind(wxEVT_TIMER, [&, schedule](wxTimerEvent&) {
            remembering_dialog task(schedule, "task", ended);
            // Must start before ShowModal, which blocks until the task dialog ends.
            pull_out.StartOnce(50);
            task.ShowModal();
        });
        open_task.StartOnce(50);
        return schedule;
    });
    pull_out.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ASSERT_EQ(bus.unplug("cam"), ""); });
    // Should the reaction never come, the loops end anyway (and the test fails).
    safety.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal())
                d->EndModal(wxID_ABORT);
    });
    // Twenty seconds is far beyond the two 50 ms steps, and its abort code cannot be mistaken for
    // the expected cancel.
    safety.StartOnce(20000);
    wxHyperlinkEvent link(frame, CONTROL_SCHEDULE_LINK, "");
    // Returns only after the schedule dialog's modal loop has ended, so the results can be read
    // right away.
    frame->GetEventHandler()->ProcessEvent(link);

    EXPECT_EQ(ended, (std::vector<int>{wxID_CANCEL, wxID_CANCEL}));
    EXPECT_TRUE(every_page_in(1));
    EXPECT_EQ(status_text(), "DVR Disconnected");
    EXPECT_EQ(frame->current_page(), PAGE_SETTINGS_HVX21);
}

}  // namespace
}  // namespace hvx::setup::testing
