// Saves pictures of the window for the documentation. Runs only when
// HVX_SCREENSHOT_DIR names the folder to write to (launcher/tools/make_screenshots.sh).

#include "launcher/main_frame.h"
#include "launcher/tests/recording_opener.h"
#include "test_support/wx_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>
#include <wx/timer.h>

extern char** environ;

namespace hvx::launcher {
namespace {

using testing::recording_opener;
using namespace std::chrono_literals;

// Takes the picture from the X server with ImageMagick's import: a wxScreenDC
// blit can return what the window showed before a nested event loop began.
bool save_window_picture(wxWindow* window, const std::filesystem::path& file) {
    const wxRect rect = window->GetScreenRect();
    std::string crop = std::to_string(rect.width) + "x" + std::to_string(rect.height) + "+" +
                       std::to_string(rect.x) + "+" + std::to_string(rect.y);
    std::string path = file.string();
    std::vector<std::string> arguments{"import", "-window", "root", "-crop", crop, "+repage", path};
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "import", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(LauncherScreenshots, ChoiceAndRunningStates) {
    const char* folder = std::getenv("HVX_SCREENSHOT_DIR");
    if (!folder || !*folder)
        GTEST_SKIP() << "set HVX_SCREENSHOT_DIR to write the pictures";
    const std::filesystem::path out(folder);
    std::filesystem::create_directories(out);

    const auto& opener = recording_opener::instance();
    opener.reset();
    auto* frame = new wxMainFrame("HVXCamSetupTool1011.msi");
    bool closed = false;
    frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
        closed = true;
        event.Skip();
    });
    frame->Show();
    frame->Centre(wxBOTH);
    hvx::testing::run_event_loop_for(500ms);
    EXPECT_TRUE(save_window_picture(frame, out / "launcher-choose.png"));

    // The running picture is taken while the installer is waited for.
    bool saved_running = false;
    int ticks_running = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (saved_running || !opener.running() || ++ticks_running < 10)
            return;
        saved_running = save_window_picture(frame, out / "launcher-running.png");
        opener.release();
    });
    timer.Start(50);
    wxCommandEvent ok(wxEVT_BUTTON, ID_OK_BUTTON);
    frame->ok_button()->GetEventHandler()->ProcessEvent(ok);
    timer.Stop();
    EXPECT_TRUE(saved_running);
    EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace hvx::launcher
