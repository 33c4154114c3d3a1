/*
 * Drives the real time page inside a wxFrame and checks its controls, its status strip and the
 * clock values it sends. The fixture sets the process's zone to UTC, feeds the page a PC clock
 * held in pc_now_, and attaches an observer to the bridge that keeps each message. Clicks and a
 * key press go through wxUIActionSimulator, so they need a shown window and a running event loop;
 * other steps call the page directly. A test starts disconnected and calls connect() before it
 * expects a sync to send something.
 */
#include "platform/platform.h"
#include "setup_tool/layout/layout_ScolledPanel.h"
#include "setup_tool/layout/layout_Status.h"
#include "setup_tool/link/app_module_bridge.h"
#include "setup_tool/link/device_state_record.h"
#include "setup_tool/pages/app_pageTime.h"
#include "test_support/temp_folder.h"
#include "test_support/wx_test_support.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/timectrl.h>
#include <wx/uiaction.h>

namespace hvx::setup {
namespace {

using namespace std::chrono_literals;
using hvx::testing::run_event_loop_for;
using hvx::testing::run_event_loop_until;

// Takes what the bridge sends to the recorder module, synchronously.
class capture : public observer {
public:
    capture() : observer(nullptr, nullptr) {}
    void enqueue(message* m) override {
        // Type and data are copied before the release, since the message is deleted here when
        // release returns true.
        sent.push_back({m->type, m->data});
        if (m->release())
            delete m;
    }
    std::vector<std::pair<std::uint32_t, payload>> sent;
};

// Months run from 1 to 12 here. timegm reads the fields as UTC, so expected values stay right when
// a test changes TZ.
std::int64_t utc(int year, int month, int day, int hour, int minute = 0, int second = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return timegm(&tm);
}

// The page on a frame, with the owner's two event routes (a choice clicked:
// update_dependents; a picker changed: not synced) wired as the main window
// wires them, the real bridge, and the PC's clock under the test's control.
class TimePage : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ"))
            previous_tz_ = tz;
        // Set before the page exists, so its first labels are already UTC: 1000000000 shows as 09
        // Sep, 2001 and 01:46:40.
        setenv("TZ", "UTC0", 1);
        tzset();

        platform_ = platform::make_virtual_platform(devices.path().string());
        bridge_ = std::make_unique<app_module_bridge>(
            *platform_, model_, [](std::uint32_t, const payload&) {}, [](int) {});
        bridge_->attach(&sent_);

        frame_ = new wxFrame(nullptr, wxID_ANY, "time page", wxPoint(0, 0), wxSize(560, 480));
        // States 0 and 1 show the first two texts of this list; for 3 and 4 the tests expect the
        // two texts handed to the page below.
        strip_ = new layout_Status(frame_, wxSize(250, 38), {},
                                   {"DVR Connected", "DVR Disconnected", "No SD Card Detected", "", ""}, 44, 10,
                                   *wxBLACK, 11);
        strip_->SetPosition(wxPoint(0, 0));
        auto* panel = new layout_ScolledPanel(128, frame_, 510, 384, 510, 384);
        panel->SetPosition(wxPoint(0, 40));
        panel->SetSize(510, 384);
        // A warning is recorded by its number in place of a dialog, so no test waits for one to be
        // closed. The clock callback reads pc_now_ at each call, which lets a test move the PC's
        // time after the page is built.
        page_ = std::make_unique<app_pageTime>(
            strip_, "Date Time Updated", "Custom Time Not Sync", nullptr, "Sync Date Time to DVR", nullptr, panel,
            *bridge_, [this](int box) { boxes_.push_back(box); }, [this] { return pc_now_; });
        frame_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { page_->update_dependents(); },
                     app_pageTime::CHOICE_ID);
        frame_->Bind(wxEVT_DATE_CHANGED, [this](wxDateEvent&) { page_->set_status(4); }, app_pageTime::PICKER_ID);
        frame_->Show();
        page_->activate();
        run_event_loop_for(50ms);
    }
    // The page uses the bridge and the frame's windows, so it goes first. Destroy only schedules a
    // top-level window for deletion, and the short event loop run lets that happen. The capture is
    // detached while the bridge still exists, and TZ is restored last.
    void TearDown() override {
        page_.reset();
        frame_->Destroy();
        run_event_loop_for(20ms);
        bridge_->detach(&sent_);
        bridge_.reset();
        if (previous_tz_)
            setenv("TZ", previous_tz_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // The page starts in state 1 with its panel disabled, where sync sends nothing; after these
    // two calls the panel is enabled and can be clicked.
    void connect() {
        page_->set_status(0);
        page_->activate();
    }
    void click(wxWindow* control) {
        wxUIActionSimulator sim;
        // Aims 8 pixels in from the left edge at half height, to land on the circle of a radio
        // button. The loop runs between move and click so that the toolkit has seen the pointer
        // arrive.
        sim.MouseMove(control->GetScreenPosition() + wxPoint(8, control->GetSize().y / 2));
        run_event_loop_for(30ms);
        sim.MouseClick();
        run_event_loop_for(100ms);
    }
    void choose_custom() {
        click(page_->custom_choice());
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(run_event_loop_until([&] { return page_->custom_choice()->GetValue(); }, 3s));
    }
    void pick(int year, int month, int day, int hour, int minute, int second) {
        // wxDateTime takes day, month, year, with January as 0, hence month - 1.
        page_->date_picker()->SetValue(wxDateTime(wxDateTime::wxDateTime_t(day), wxDateTime::Month(month - 1), year));
        page_->time_picker()->SetTime(hour, minute, second);
    }
    // The clocks the page asked the bridge to write, in order.
    std::vector<std::int64_t> clocks_sent() const {
        // Other message types are skipped. A 0 in the result is the page's request to use the PC's
        // time at the moment of writing.
        std::vector<std::int64_t> out;
        for (const auto& [type, data] : sent_.sent)
            if (type == MSG_SET_CLOCK)
                out.push_back(get_i64(data, record::clock));
        return out;
    }
    wxString shown_status() const { return strip_->shown_text(); }

    // Declared before the platform, the model and the bridge, so it is destroyed after them.
    hvx::testing::temp_folder devices;
    std::unique_ptr<platform::Platform> platform_;
    recorder_data_model model_;
    capture sent_;
    std::unique_ptr<app_module_bridge> bridge_;
    std::chrono::system_clock::time_point pc_now_ = std::chrono::system_clock::from_time_t(1000000000);
    std::vector<int> boxes_;
    // A plain pointer, because wxWidgets deletes the frame after Destroy, and the strip and panel
    // with it as its children.
    wxFrame* frame_ = nullptr;
    layout_Status* strip_ = nullptr;
    std::unique_ptr<app_pageTime> page_;
    std::optional<std::string> previous_tz_;
};

TEST_F(TimePage, StartsDisconnectedOnThePcChoiceWithEmptySnapshot) {
    EXPECT_EQ(page_->page_kind(), 3);
    EXPECT_TRUE(page_->pc_choice()->GetValue());
    EXPECT_FALSE(page_->custom_choice()->GetValue());
    EXPECT_FALSE(page_->date_picker()->IsEnabled());
    EXPECT_FALSE(page_->time_picker()->IsEnabled());
    EXPECT_FALSE(page_->panel()->IsEnabled());
    EXPECT_EQ(page_->pc_status(), 1);
    EXPECT_EQ(page_->custom_status(), 1);
    EXPECT_EQ(shown_status(), "DVR Disconnected");
    EXPECT_EQ(page_->pc_date()->GetLabel(), "09 Sep, 2001");
    EXPECT_EQ(page_->pc_time()->GetLabel(), "01:46:40");
    EXPECT_EQ(page_->snapshot_date()->GetLabel(), "-- ---, ----");
    EXPECT_EQ(page_->snapshot_time()->GetLabel(), "--:--:--");
    EXPECT_EQ(page_->panel()->last_position(), 0) << "the page never scrolls";
}

TEST_F(TimePage, PcClockFollowsTheClockSource) {
    // The label changes through show_pc_clock, which asks the clock callback again: second 40
    // becomes 41.
    pc_now_ += 1s;
    page_->show_pc_clock();
    EXPECT_EQ(page_->pc_time()->GetLabel(), "01:46:41");
    pc_now_ = std::chrono::system_clock::from_time_t(utc(2024, 2, 29, 23, 59, 59));
    page_->show_pc_clock();
    EXPECT_EQ(page_->pc_date()->GetLabel(), "29 Feb, 2024");
    EXPECT_EQ(page_->pc_time()->GetLabel(), "23:59:59");
}

TEST_F(TimePage, SyncDoesNothingWhileDisconnected) {
    page_->sync();
    EXPECT_TRUE(clocks_sent().empty());
}

TEST_F(TimePage, PcChoiceAsksForThePcTimeAtWriting) {
    connect();
    page_->sync();
    EXPECT_EQ(clocks_sent(), std::vector<std::int64_t>{0});
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(TimePage, ClickingTheCustomChoiceEnablesThePickers) {
    connect();
    choose_custom();
    EXPECT_TRUE(page_->date_picker()->IsEnabled());
    EXPECT_TRUE(page_->time_picker()->IsEnabled());
    EXPECT_FALSE(page_->pc_date()->IsEnabled());
    EXPECT_FALSE(page_->pc_time()->IsEnabled());
    click(page_->pc_choice());
    ASSERT_TRUE(run_event_loop_until([&] { return page_->pc_choice()->GetValue(); }, 3s));
    EXPECT_FALSE(page_->date_picker()->IsEnabled());
    EXPECT_TRUE(page_->pc_date()->IsEnabled());
}

// The custom date is the PC's local time; the recorder takes 2010 to 2025.
// Outside that the warning box comes first and the PC's time is written instead.
TEST_F(TimePage, CustomChoiceSendsThePickedTimeWithinTheYearRange) {
    struct row {
        int year, month, day, hour, minute, second;
        std::int64_t expected_clock;  // 0: the PC's time
        bool warned;
    };
    // Two accepted rows sit on the outermost seconds of the range, read as UTC here. A rejected
    // year sends a clock of 0 and raises one box.
    const row rows[] = {
        {2009, 1, 1, 12, 0, 0, 0, true},
        {2010, 1, 1, 0, 0, 0, utc(2010, 1, 1, 0), false},
        {2025, 12, 31, 23, 59, 59, utc(2025, 12, 31, 23, 59, 59), false},
        {2026, 1, 1, 0, 0, 0, 0, true},
        {2017, 6, 15, 8, 30, 5, utc(2017, 6, 15, 8, 30, 5), false},
    };
    connect();
    choose_custom();
    for (const auto& r : rows) {
        // Cleared for each row, so the comparison below also proves that sync sent exactly one
        // clock.
        sent_.sent.clear();
        boxes_.clear();
        pick(r.year, r.month, r.day, r.hour, r.minute, r.second);
        page_->sync();
        EXPECT_EQ(clocks_sent(), std::vector<std::int64_t>{r.expected_clock}) << r.year;
        EXPECT_EQ(boxes_, r.warned ? std::vector<int>{BOX_DATE_RANGE} : std::vector<int>{}) << r.year;
    }
}

TEST_F(TimePage, CustomTimeIsReadInThePcsZone) {
    // Replaces the fixture's UTC0 after the page is built; TearDown puts back the value saved in
    // SetUp. July is two hours ahead of UTC in this zone, so 12:00 is sent as 10:00.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    connect();
    choose_custom();
    pick(2015, 7, 10, 12, 0, 0);
    page_->sync();
    EXPECT_EQ(clocks_sent(), std::vector<std::int64_t>{utc(2015, 7, 10, 10)});
}

TEST_F(TimePage, EachChoiceKeepsItsOwnStatus) {
    connect();
    EXPECT_EQ(shown_status(), "DVR Connected");
    choose_custom();
    EXPECT_EQ(shown_status(), "DVR Connected");

    // A real key press in the time picker: its change reaches the owner as a date change.
    page_->time_picker()->SetFocus();
    run_event_loop_for(50ms);
    wxUIActionSimulator sim;
    sim.Char(WXK_UP);
    // State 4 reaches only the custom choice, so the PC choice stays at 0 and each later click
    // shows the status of the choice it selects.
    ASSERT_TRUE(run_event_loop_until([&] { return page_->custom_status() == 4; }, 3s));
    EXPECT_EQ(shown_status(), "Custom Time Not Sync");
    EXPECT_EQ(page_->pc_status(), 0);

    click(page_->pc_choice());
    ASSERT_TRUE(run_event_loop_until([&] { return page_->pc_choice()->GetValue(); }, 3s));
    EXPECT_EQ(shown_status(), "DVR Connected");
    choose_custom();
    EXPECT_EQ(shown_status(), "Custom Time Not Sync");

    // The recorder's new state after a sync: done for both choices.
    page_->set_status(3);
    EXPECT_EQ(shown_status(), "Date Time Updated");
    click(page_->pc_choice());
    ASSERT_TRUE(run_event_loop_until([&] { return page_->pc_choice()->GetValue(); }, 3s));
    EXPECT_EQ(shown_status(), "Date Time Updated");
}

// States 0 to 3 go to both choices, 4 to the custom one alone, and 7 is ignored. State 1 also
// disables the panel.
TEST_F(TimePage, StatusStatesSetBothChoicesOrOnlyTheCustomOne) {
    struct row {
        int state;
        int pc, custom;
        bool panel_enabled_after;
    };
    // From connected (0, 0) with the panel enabled.
    const row rows[] = {
        {0, 0, 0, true}, {2, 2, 2, true}, {3, 3, 3, true}, {4, 0, 4, true}, {1, 1, 1, false}, {7, 0, 0, true},
    };
    for (const auto& r : rows) {
        // Resets both choices to 0, so no row inherits the state of the one before.
        connect();
        ASSERT_TRUE(page_->panel()->IsEnabled());
        page_->set_status(r.state);
        EXPECT_EQ(page_->pc_status(), r.pc) << r.state;
        EXPECT_EQ(page_->custom_status(), r.custom) << r.state;
        EXPECT_EQ(page_->panel()->IsEnabled(), r.panel_enabled_after) << r.state;
        EXPECT_EQ(page_->status_state(), r.pc) << "the PC choice is selected: its status is shown";
    }
}

TEST_F(TimePage, SnapshotShowsTheRecordersLocalClock) {
    struct row {
        std::int64_t clock;
        std::int32_t zone, daylight;
        const char* date;
        const char* time;
    };
    // Order matters: the last two rows expect the texts left by the third. In the final one 1000 -
    // 7200 is negative, so there is no local time after 1970 to show.
    const row rows[] = {
        {1000000000, 3600, 0, "09 Sep, 2001", "02:46:40"},
        {1000000000, 3600, 1, "09 Sep, 2001", "03:46:40"},
        {utc(2010, 1, 2, 3, 4, 5), 0, 1, "02 Jan, 2010", "03:04:05"},
        // Nothing after 1970: the texts stay as they were.
        {0, 0, 0, "02 Jan, 2010", "03:04:05"},
        {1000, -7200, 0, "02 Jan, 2010", "03:04:05"},
    };
    page_->show_recorder_clock(0, 0, 0);
    EXPECT_EQ(page_->snapshot_date()->GetLabel(), "-- ---, ----");
    EXPECT_EQ(page_->snapshot_time()->GetLabel(), "--:--:--");
    for (const auto& r : rows) {
        page_->show_recorder_clock(r.clock, r.zone, r.daylight);
        EXPECT_EQ(page_->snapshot_date()->GetLabel(), r.date) << r.clock;
        EXPECT_EQ(page_->snapshot_time()->GetLabel(), r.time) << r.clock;
    }
}

}  // namespace
}  // namespace hvx::setup
