// Runs the real Setup program on the test's display and clicks it the way a
// user would: checks the command line, the application wiring and the exit
// code together.

#include "launcher/main_frame.h"
#include "launcher/package_location.h"
#include "launcher/tests/recording_opener.h"
#include "test_support/temp_folder.h"
#include "test_support/wx_test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

extern char** environ;

namespace hvx::launcher {
namespace {

using testing::recording_opener;
using namespace std::chrono_literals;

class setup_process {
public:
    explicit setup_process(const std::vector<std::string>& arguments) {
        std::vector<std::string> all{HVX_SETUP_PROGRAM};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    }
    ~setup_process() {
        if (pid_ > 0 && !exit_code_) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // The exit code once the program has ended.
    std::optional<int> exit_code() {
        if (!exit_code_ && pid_ > 0) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return exit_code_;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> exit_code_;
};

// Runs the test in a scratch working folder holding the packages named (the
// program looks for its package there before anything else).
class package_folder {
public:
    explicit package_folder(const std::vector<std::string>& packages) : previous_(std::filesystem::current_path()) {
        for (const auto& name : packages)
            std::ofstream(folder_.path() / name) << "package";
        std::filesystem::current_path(folder_.path());
    }
    ~package_folder() { std::filesystem::current_path(previous_); }

private:
    hvx::testing::temp_folder folder_;
    std::filesystem::path previous_;
};

// The program's window is centred on the screen and has no decorations on a
// bare X server, so its OK button sits at a known place.
wxPoint ok_button_on_screen() {
    const wxSize screen = wxGetDisplaySize();
    return wxPoint((screen.x - 270) / 2 + 88 + 37, (screen.y - 120) / 2 + 47 + 12);
}

TEST(SetupProgram, CommandLineNamesThePackageOnlyWithExactlyOneArgument) {
    const auto& opener = recording_opener::instance();
    package_folder packages({"HVXCamSetupTool1011.msi", "my pkg; echo x.msi", "-dash.msi"});
    const std::string cwd = std::filesystem::current_path().string();
    struct row {
        std::vector<std::string> arguments;
        std::string package;
    };
    const row rows[] = {
        {{}, "HVXCamSetupTool1011.msi"},
        {{"my pkg; echo x.msi"}, "my pkg; echo x.msi"},
        {{"a.msi", "b.msi"}, "HVXCamSetupTool1011.msi"},
        {{"--", "-dash.msi"}, "-dash.msi"},
    };
    // The mouse simulator measures the display through a window of this
    // process; a tiny one out of the way will do.
    std::unique_ptr<wxFrame, void (*)(wxFrame*)> anchor(
        new wxFrame(nullptr, wxID_ANY, "anchor", wxPoint(0, 0), wxSize(8, 8)), [](wxFrame* f) { f->Destroy(); });
    anchor->Show();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.arguments.size());
        opener.reset();
        setup_process setup(r.arguments);
        wxUIActionSimulator mouse;
        // Click until the window is there and the installer starts.
        bool started = hvx::testing::run_event_loop_until(
            [&] {
                if (opener.running() || setup.exit_code())
                    return true;
                mouse.MouseMove(ok_button_on_screen());
                mouse.MouseClick();
                hvx::testing::run_event_loop_for(200ms);
                return opener.running();
            },
            20s);
        ASSERT_TRUE(started);
        opener.release();
        ASSERT_TRUE(hvx::testing::run_event_loop_until([&] { return setup.exit_code().has_value(); }, 10s));
        EXPECT_EQ(setup.exit_code(), 0);
        EXPECT_EQ(opener.runs(), (std::vector<std::vector<std::string>>{{package_path(cwd, r.package)}}));
    }
}

}  // namespace
}  // namespace hvx::launcher

namespace hvx::launcher {
namespace {

// Clicks OK, then confirms an error box (centred on the screen) with Return,
// until the program ends; false when it did not.
bool click_ok_and_confirm_boxes_until_exit(setup_process& setup) {
    wxUIActionSimulator input;
    const wxSize screen = wxGetDisplaySize();
    return hvx::testing::run_event_loop_until(
        [&] {
            if (setup.exit_code())
                return true;
            input.MouseMove(ok_button_on_screen());
            input.MouseClick();
            hvx::testing::run_event_loop_for(300ms);
            input.MouseMove(wxPoint(screen.x / 2, screen.y / 2));
            input.Char(WXK_RETURN);
            hvx::testing::run_event_loop_for(300ms);
            return setup.exit_code().has_value();
        },
        20s);
}

TEST(SetupProgram, PackageWithoutAnOpenerEndsWithAnErrorCode) {
    const auto& opener = recording_opener::instance();
    opener.reset();
    std::unique_ptr<wxFrame, void (*)(wxFrame*)> anchor(
        new wxFrame(nullptr, wxID_ANY, "anchor", wxPoint(0, 0), wxSize(8, 8)), [](wxFrame* f) { f->Destroy(); });
    anchor->Show();
    package_folder packages({"HVXCamSetupTool1011.hvxnone"});
    setup_process setup({"HVXCamSetupTool1011.hvxnone"});
    ASSERT_TRUE(click_ok_and_confirm_boxes_until_exit(setup));
    EXPECT_EQ(setup.exit_code(), 1);
    EXPECT_TRUE(opener.runs().empty());
}

}  // namespace
}  // namespace hvx::launcher

namespace hvx::launcher {
namespace {

// Clicks OK until the installer starts (or the program ends); true when it started.
bool click_ok_until_installer_runs(setup_process& setup, const recording_opener& opener) {
    wxUIActionSimulator mouse;
    return hvx::testing::run_event_loop_until(
        [&] {
            if (opener.running() || setup.exit_code())
                return true;
            mouse.MouseMove(ok_button_on_screen());
            mouse.MouseClick();
            hvx::testing::run_event_loop_for(200ms);
            return opener.running();
        },
        20s) && opener.running();
}

// A script learns from the exit code whether the installer failed.
TEST(SetupProgram, ExitCodeSaysWhetherTheInstallerFailed) {
    const auto& opener = recording_opener::instance();
    package_folder packages({"HVXCamSetupTool1011.msi"});
    std::unique_ptr<wxFrame, void (*)(wxFrame*)> anchor(
        new wxFrame(nullptr, wxID_ANY, "anchor", wxPoint(0, 0), wxSize(8, 8)), [](wxFrame* f) { f->Destroy(); });
    anchor->Show();
    const struct {
        int installer;
        int setup;
    } rows[] = {{0, 0}, {5, EXIT_INSTALLER_FAILED}, {1, EXIT_INSTALLER_FAILED}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.installer);
        opener.reset();
        opener.set_exit_code(r.installer);
        setup_process setup({});
        ASSERT_TRUE(click_ok_until_installer_runs(setup, opener));
        opener.release();
        ASSERT_TRUE(hvx::testing::run_event_loop_until([&] { return setup.exit_code().has_value(); }, 10s));
        EXPECT_EQ(setup.exit_code(), r.setup);
    }
    opener.reset();
}

// Without its package the program shows an error box, runs nothing and ends with 1.
TEST(SetupProgram, MissingPackageIsAnErrorBeforeAnythingRuns) {
    const auto& opener = recording_opener::instance();
    opener.reset();
    package_folder packages({"other.msi"});
    std::unique_ptr<wxFrame, void (*)(wxFrame*)> anchor(
        new wxFrame(nullptr, wxID_ANY, "anchor", wxPoint(0, 0), wxSize(8, 8)), [](wxFrame* f) { f->Destroy(); });
    anchor->Show();
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"missing.msi"}}) {
        setup_process setup(arguments);
        // Only the error box shows: Return confirms it; clicks where OK would
        // be must not start anything.
        ASSERT_TRUE(click_ok_and_confirm_boxes_until_exit(setup));
        EXPECT_EQ(setup.exit_code(), EXIT_NO_OPENER);
        EXPECT_TRUE(opener.runs().empty());
    }
}

}  // namespace
}  // namespace hvx::launcher
