/*
 * Drives the updater's start-up against virtual system services and a recording user interface,
 * then checks exit codes, message boxes, log files and the calls made to the main dialog. The
 * fixture keeps the services and the recorder across runs, while its Run helper builds an
 * application for one command line and destroys it on return. That destruction frees the
 * single-instance lock and restores the autoplay setting, so tests that look at state during a run
 * hold an application of their own. No dialog is created unless a test asks for one.
 */
#include "platform/clock.h"
#include "platform/updater_services.h"
#include "updater/app/kv_application.h"
#include "updater/app/kv_autoplay.h"
#include "updater/app/kv_window_closer.h"
#include "updater/app/tests/special_files.h"
#include "updater/app/tests/updater_test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>

using namespace hvx::updater;
using namespace hvx::updater::testing;
using hvx::platform::VirtualUpdaterServices;

namespace {

struct Shown {
    int type;
    std::string text;
    std::string details;
};

// The main dialog as start-up drives it: what was asked of it, and a START
// button that becomes enabled after `readyAfterChecks` checks (never when
// negative).
class FakeDialog : public MainDialog {
public:
    // Holds the recorder's vector by reference, so the calls can still be read after the dialog is
    // gone.
    FakeDialog(std::vector<std::string>& calls, int readyAfterChecks, int detection, bool window)
        : calls_(calls), readyAfter_(readyAfterChecks), detection_(detection), window_(window) {}
    void PumpMessages() override { ++pumps_; }
    void RunModal() override { calls_.push_back("modal"); }
    void ShowModeless(bool hidden) override { calls_.push_back(hidden ? "modeless hidden" : "modeless shown"); }
    // Start-up pumps messages before it looks at the button, so the first look sees pumps_ at 1.
    // With a readyAfterChecks of 37 the button is enabled at the 38th pump, after 37 checks in
    // vain; Start therefore records pumps_ - 1.
    bool StartEnabled() const override { return readyAfter_ >= 0 && pumps_ > readyAfter_; }
    void Start() override { calls_.push_back("start after " + std::to_string(pumps_ - 1) + " checks"); }
    void Close() override { calls_.push_back("close"); }
    void RunUntilClosed() override { calls_.push_back("run until closed"); }
    int DetectionResult() const override { return detection_; }
    bool HasWindow() const override { return window_; }

private:
    std::vector<std::string>& calls_;
    int readyAfter_;
    int detection_;
    bool window_;
    int pumps_ = 0;
};

class RecordingUi : public UpdaterUi {
public:
    // Stores what a message box would show and returns at once, so no run waits for a user. The
    // list grows from run to run until a test clears it.
    int ShowMessage(int type, const std::string& text, const std::string& details) override {
        shown.push_back({type, text, details});
        return 1;
    }
    // Returns null unless withDialog is set, which sends start-up down its path without a display.
    // The layout is stored first, so it is known in both cases.
    std::unique_ptr<MainDialog> CreateMainDialog(CKvUpdaterApplication&, int layout) override {
        dialogLayout = layout;
        if (!withDialog)
            return nullptr;
        return std::make_unique<FakeDialog>(dialogCalls, readyAfterChecks, detectionResult, window);
    }
    bool RaiseMainWindow() override { return raise; }
    std::vector<Shown> shown;
    int dialogLayout = 0;
    bool withDialog = false;
    int readyAfterChecks = 0;
    int detectionResult = 0;
    bool window = true;
    std::vector<std::string> dialogCalls;
    bool raise = false;
};

// Binary mode keeps the \r\n that the log tests search for. A file that cannot be opened gives an
// empty string, so a search in it finds nothing and the check fails.
std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class StartupFixture : public ::testing::Test {
protected:
    void SetUp() override { services_ = hvx::platform::make_virtual_updater_services(folder_.path().string()); }
    // The application lives only for this call. A test that needs its state after Run, or the lock
    // still held, makes its own object instead.
    int Run(const std::string& line) {
        CKvUpdaterApplication app(ui_, *services_, module_);
        return app.Run(line);
    }
    ScratchFolder folder_;
    ResourceModule module_ = TestModule();
    std::unique_ptr<VirtualUpdaterServices> services_;
    RecordingUi ui_;
};

// Without a main dialog (no display, and no dialog without a window here)
// the run says so and does not end as if it had updated.
constexpr int kNoWindow = CKvUpdaterApplication::kNoWindowExit;

TEST_F(StartupFixture, SilentLogRunWritesTitleVersionAndDriveTable) {
    ::testing::internal::CaptureStderr();
    // Here /silent keeps the message box away, but the reason still goes to stderr and to the log,
    // and the exit code differs from that of a completed run.
    EXPECT_EQ(Run("/silent /log out.txt"), kNoWindow);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("No display to show the window on: nothing was updated."),
              std::string::npos);
    EXPECT_TRUE(ui_.shown.empty());
    std::string log = ReadFile("out.txt");
    EXPECT_NE(log.find(": Firmware Update, Version: 1.824.0.000\r\n"), std::string::npos);
    EXPECT_NE(log.find(": gDriveArray[6]\r\n\r\n[0x0A] Data_t,        \"Data\", <>, <0>\r\n"), std::string::npos);
    EXPECT_NE(log.find("[0x70] System_t,      \"Firmware Img 3\", <firmware.sb>, <file_size>\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("No display to show the window on: nothing was updated."), std::string::npos);
}

TEST_F(StartupFixture, RefusedLogPathIsReportedAndLeftAlone) {
    // The contents of this file show whether the log was written through the link: opening log.txt
    // for writing would have changed victim.txt.
    std::ofstream("victim.txt") << "precious";
    // A link where the test may make one, else a folder: both are refused.
    const bool link = MakeSymlink("victim.txt", "log.txt");
    if (!link)
        std::filesystem::create_directory("log.txt");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Run("/silent /log log.txt"), kNoWindow);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("log.txt"), std::string::npos) << said;
    EXPECT_NE(said.find(link ? "symbolic link" : "not a regular file"), std::string::npos) << said;
    EXPECT_EQ(ReadFile("victim.txt"), "precious");
}

TEST_F(StartupFixture, FailuresEndWithTheirCode) {
    // Under /silent the conflicting layouts and the missing administrator rights end with their
    // code and no box, but the unsupported system, class 10, still shows one. With class 5 the
    // missing rights do not matter, so that run goes on until it finds no window. A null text
    // leaves the wording unchecked.
    struct Case {
        const char* line;
        int osClass;
        bool admin;
        int exit;
        int boxes;
        const char* text;
    } cases[] = {
        {"/std /min", 9, true, -3, 1, "Internal program error: Request is invalid"},
        {"/silent /std /min", 9, true, -3, 0, nullptr},
        {"/silent", 10, true, -27, 1, "This operating system is not supported."},
        {"", 9, false, -58, 1,
         "You must have administrative user priveleges in order to perform a firmware update."},
        {"/silent", 3, false, -58, 0, nullptr},
        {"", 5, false, kNoWindow, 0, nullptr},  // a class without the administrator check
        {"/?", 9, false, 0, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ui_.shown.clear();
        services_->set_os_class(c.osClass);
        services_->set_admin(c.admin);
        EXPECT_EQ(Run(c.line), c.exit);
        ASSERT_EQ(static_cast<int>(ui_.shown.size()), c.boxes);
        if (c.text) {
            EXPECT_EQ(ui_.shown[0].text, c.text);
        }
        if (c.boxes) {
            EXPECT_EQ(ui_.shown[0].type, std::string(c.line) == "/?" ? kMessageInformation : kMessageError);
        }
    }
}

TEST_F(StartupFixture, ErrorReportIsLoggedInEnglishOnRequest) {
    services_->set_user_language(0x0407);
    services_->set_os_class(9);
    services_->set_admin(false);
    EXPECT_EQ(Run("/log english de.txt"), -58);
    std::string log = ReadFile("de.txt");
    EXPECT_NE(log.find(": You must have administrative user priveleges"), std::string::npos);
    // The box speaks the user's language all the same.
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].text, "Für ein Firmware-Update benötigen Sie Administratorrechte.");
    // Without "english" the log follows the user's language too.
    ui_.shown.clear();
    EXPECT_EQ(Run("/log de2.txt"), -58);
    EXPECT_NE(ReadFile("de2.txt").find(": Für ein Firmware-Update benötigen Sie Administratorrechte."),
              std::string::npos);
}

TEST_F(StartupFixture, UsageBoxEndsTheRun) {
    EXPECT_EQ(Run("/?"), 0);
    ASSERT_EQ(ui_.shown.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
    // usage text is left open.
    EXPECT_EQ(ui_.shown[0].text.rfind("Command Line Usage: \r\n\nKvUpdaterApp.exe [/autostart]", 0), 0u);
}

TEST_F(StartupFixture, SecondInstanceAsksTheFirstToComeForward) {
    RecordingUi firstUi;
    CKvUpdaterApplication first(firstUi, *services_, module_);
    firstUi.withDialog = true;
    ASSERT_EQ(first.Run(""), 0);  // holds the lock while the application object lives

    // Only firstUi changes between the two runs, while ui_.raise stays false. The results 0 and
    // -52 therefore show that the second run's request reaches the first application's interface.
    firstUi.raise = true;
    EXPECT_EQ(Run(""), 0);
    EXPECT_TRUE(ui_.shown.empty());

    firstUi.raise = false;
    EXPECT_EQ(Run(""), -52);
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].text, "Found another application running but unable to bring it to foreground.");
}

TEST_F(StartupFixture, LockIsFreedWithTheApplication) {
    EXPECT_EQ(Run(""), kNoWindow);
    // A lock left behind by the first run would end this one with -52 and a box, as in the test
    // above.
    EXPECT_EQ(Run(""), kNoWindow);
    EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(StartupFixture, DialogLayout) {
    struct Case {
        const char* line;
        int layout;
    } cases[] = {{"", 3}, {"/min", 1}, {"/std", 2}, {"/adv", 3}};
    ui_.withDialog = true;
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.line), 0);
        EXPECT_EQ(ui_.dialogLayout, c.layout) << c.line;
    }
}

TEST_F(StartupFixture, AutoplayTurnedOffWhileRunningAndRestoredAfter) {
    // "before" is the setting found and "during" the one expected while the application lives. On
    // class 9 true becomes false, and an absent value stays absent instead of being created;
    // classes 10 and 5 leave the setting alone, so true stays true.
    struct Case {
        std::optional<bool> before;
        int osClass;
        std::optional<bool> during;
    } cases[] = {
        {true, 9, false}, {false, 9, false}, {std::nullopt, 9, std::nullopt}, {true, 10, true}, {true, 5, true}};
    for (const auto& c : cases) {
        services_->set_autoplay_open(c.before);
        services_->set_os_class(c.osClass);
        {
            CKvUpdaterApplication app(ui_, *services_, module_);
            app.Run("/silent");
            EXPECT_EQ(services_->autoplay_open(), c.during) << c.osClass;
            if (app.Autoplay()) {
                EXPECT_FALSE(app.Autoplay()->AllowAutoPlay("/media/user/PLAYER"));
            }
        }
        EXPECT_EQ(services_->autoplay_open(), c.before) << c.osClass;
    }
}

TEST(AutoplayFilter, CancelsOnlyMatchingPaths) {
    auto services = hvx::platform::make_virtual_updater_services("/tmp");
    CQueryCancelAutoplay autoplay(*services);
    EXPECT_TRUE(autoplay.AllowAutoPlay("/media/x"));  // not registered yet
    autoplay.Register("PLAYER");
    EXPECT_FALSE(autoplay.AllowAutoPlay("/media/user/PLAYER"));
    EXPECT_TRUE(autoplay.AllowAutoPlay("/media/user/OTHER"));
}

TEST_F(StartupFixture, RemovalNoticeCloserRunsOnClass2Only) {
    services_->set_unsafe_removal_notice_title("Unsafe Removal of Device");
    services_->set_os_class(2);
    {
        // The block destroys this application before the next one is made; otherwise the second
        // would find the lock taken and end early.
        CKvUpdaterApplication app(ui_, *services_, module_);
        app.Run("/silent");
        ASSERT_NE(app.RemovalNoticeCloser(), nullptr);
        services_->open_foreign_window("Unsafe Removal of Device");
        services_->open_foreign_window("Other");
        // The closer works on its own thread, so the test polls up to 200 times with 10 ms pauses,
        // about 2 seconds, instead of expecting the window to be gone at once.
        for (int i = 0; i < 200 && services_->foreign_window_open("Unsafe Removal of Device"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(services_->foreign_window_open("Unsafe Removal of Device"));
        EXPECT_TRUE(services_->foreign_window_open("Other"));
    }
    services_->set_os_class(9);
    CKvUpdaterApplication app(ui_, *services_, module_);
    app.Run("/silent");
    EXPECT_EQ(app.RemovalNoticeCloser(), nullptr);
}

TEST(WindowCloser, StopsPromptly) {
    auto services = hvx::platform::make_virtual_updater_services("/tmp");
    // Declared after the services it uses, so its destructor stops the thread while they still
    // exist.
    CKvWindowCloser closer(*services, "Microsoft Windows");
    services->open_foreign_window("Microsoft Windows");
    for (int i = 0; i < 200 && closer.ClosedCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Only a successful close counts, so later attempts, which find no window with the title,
    // leave the number at 1.
    EXPECT_EQ(closer.ClosedCount(), 1);
    EXPECT_TRUE(closer.Stop());
}

}  // namespace

namespace {

// A clock whose sleeps take no time, for the autostart's 600 checks.
class NoWaitClock : public hvx::platform::Clock {
public:
    std::chrono::milliseconds now() override { return std::chrono::milliseconds(elapsed); }
    void sleep(std::chrono::milliseconds d) override { elapsed += d.count(); }
    long long elapsed = 0;
};

}  // namespace

// Start-up after the dialog is made: a modal run without "autostart"; with
// it a modeless window (hidden when silent) whose START is pressed once it
// is enabled, within 600 checks of 100 ms; a silent run with no player ready
// by then closes its hidden window and ends with -53, or with the error that
// ended its detection; a visible one stays for the user; a run without a
// window ends as a silent one does.
TEST_F(StartupFixture, DialogRunByTheSwitches) {
    // The installed clock is owned elsewhere from here on. The raw pointer, needed to reset and
    // read elapsed for each row, must not be used once the previous clock is put back at the end.
    auto* clock = new NoWaitClock;
    auto previous = hvx::platform::install_clock(std::unique_ptr<hvx::platform::Clock>(clock));
    // waitedMs follows from 100 ms per check: a button ready after 37 checks costs 3700 ms. One
    // ready after 600 is still caught by the last look at 60000 ms, while 601 is too late.
    // Detection results -11 and -16 become the exit code, but -43 gives the usual -53.
    struct Case {
        const char* line;
        int readyAfter;
        int exitCode;
        std::vector<std::string> calls;
        long long waitedMs;
        int detection = 0;
        bool window = true;
    } cases[] = {
        {"", 0, 0, {"modal"}, 0},
        {"/autostart", 0, 0, {"modeless shown", "start after 0 checks", "run until closed"}, 0},
        {"/autostart", 37, 0, {"modeless shown", "start after 37 checks", "run until closed"}, 3700},
        {"/autostart", 600, 0, {"modeless shown", "start after 600 checks", "run until closed"}, 60000},
        {"/autostart", 601, 0, {"modeless shown", "run until closed"}, 60000},
        {"/silent", 5, 0, {"modeless hidden", "start after 5 checks", "run until closed"}, 500},
        {"/silent /log out.txt", -1, -53, {"modeless hidden", "close", "run until closed"}, 60000},
        {"/silent", -1, -11, {"modeless hidden", "close", "run until closed"}, 60000, -11},
        {"/silent", -1, -16, {"modeless hidden", "close", "run until closed"}, 60000, -16},
        {"/silent", -1, -53, {"modeless hidden", "close", "run until closed"}, 60000, -43},
        {"/autostart", -1, -53, {"modeless shown", "close", "run until closed"}, 60000, 0, false},
    };
    ui_.withDialog = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " ready after " + std::to_string(c.readyAfter));
        ui_.dialogCalls.clear();
        ui_.readyAfterChecks = c.readyAfter;
        ui_.detectionResult = c.detection;
        ui_.window = c.window;
        clock->elapsed = 0;
        EXPECT_EQ(Run(c.line), c.exitCode);
        EXPECT_EQ(ui_.dialogCalls, c.calls);
        EXPECT_EQ(clock->elapsed, c.waitedMs);
    }
    // Silent: the -53 goes to the log only; the run without a window says it
    // on stderr.
    ASSERT_EQ(ui_.shown.size(), 1u);
    // The loop does not clear this list, so it holds the sole box of all eleven runs.
    EXPECT_EQ(ui_.shown[0].text.rfind("The device is not connected", 0), 0u);
    EXPECT_NE(ReadFile("out.txt").find("The device is not connected"), std::string::npos);
    hvx::platform::install_clock(std::move(previous));
}
