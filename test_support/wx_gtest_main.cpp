// GoogleTest entry point for tests that need a live wx application: the log
// goes to stderr and asserts fail the test instead of opening a modal box.

#include "test_support/wx_test_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>
#include <wx/wx.h>

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override {
        // SetActiveTarget hands back the previous target, which the caller then owns.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        // The failure is recorded at the assert's own file and line, and the handler returns, so
        // the test goes on.
        wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                              const wxString& msg) {
            ADD_FAILURE_AT(file.utf8_str(), line) << "wx assert " << cond.utf8_str() << " in " << func.utf8_str()
                                                  << ": " << msg.utf8_str();
        });
        return true;
    }
};

}  // namespace

namespace hvx::testing {

namespace {

// The condition is checked before the clock, so one that already holds succeeds even when `end`
// has passed. The short sleep keeps the wait from taking a whole processor.
bool pump_until(const std::function<bool()>& done, std::chrono::steady_clock::time_point end) {
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        wxTheApp->ProcessPendingEvents();
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

void run_event_loop_for(std::chrono::milliseconds duration) {
    // A condition that never holds makes the loop run to its deadline.
    pump_until([] { return false; }, std::chrono::steady_clock::now() + duration);
}

bool run_event_loop_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return pump_until(done, std::chrono::steady_clock::now() + std::max(timeout, kLeastCeiling));
}

}  // namespace hvx::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Set before wxEntryStart, so that wx uses this object as its application; wxEntryCleanup
    // deletes it.
    wxApp::SetInstance(new TestApp);
    // OnInit is called by hand because wxEntry, which would also enter the main loop, is not used;
    // the tests pump events themselves.
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        fprintf(stderr, "cannot start the GUI (is DISPLAY set?)\n");
        return 1;
    }
    int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
