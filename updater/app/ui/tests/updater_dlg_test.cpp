// The main dialog as a user drives it, under Xvfb on the virtual bus: the
// real application start-up runs the real dialog; START, Close and the
// check boxes are clicked with real pointer events, the close box is sent as
// a window manager would. Checked: each layout's controls and texts and the
// state table through a whole update, an update that fails, the dialog's
// log lines of updates from hostlink and recovery mode, Close during a
// detection and during an update, broadcasts dropped while a detection runs
// and after START, and the check-box rules.

#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/updater_services.h"
#include "test_support/wx_test_support.h"
#include "updater/app/kv_application.h"
#include "updater/app/kv_error_maps.h"
#include "updater/app/kv_updater.h"
#include "updater/app/ui/kv_color_label.h"
#include "updater/app/ui/kv_updater_dlg.h"
#include "updater/app/ui/kv_wx_updater_ui.h"
#include "updater/device/tests/search_rig.h"
#include "test_support/source_tree.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/settings.h>
#include <wx/dcscreen.h>
#include <wx/dcmemory.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

// Last: Xlib defines words such as Status and None.
#include "updater/app/ui/tests/x11_test_support.h"

using namespace hvx;
using namespace hvx::updater;
using namespace hvx::updater::testing;
using namespace std::chrono_literals;
using hvx::testing::run_event_loop_for;
using hvx::testing::run_event_loop_until;
using sim::PlayerMode;
namespace fs = std::filesystem;

namespace {

// The product's time, `scale` times faster; the scale may change mid-run.
class SwitchClock : public platform::Clock {
public:
    std::chrono::milliseconds now() override {
        std::lock_guard<std::mutex> hold(mutex_);
        Advance();
        return std::chrono::milliseconds(static_cast<long long>(productMs_));
    }
    void sleep(std::chrono::milliseconds d) override {
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(d.count() * 1000.0 / scale)));
    }
    std::atomic<double> scale{200.0};

private:
    void Advance() {
        const auto real = std::chrono::steady_clock::now();
        productMs_ += std::chrono::duration<double, std::milli>(real - last_).count() * scale;
        last_ = real;
    }
    std::mutex mutex_;
    double productMs_ = 0;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// The program's face: boxes are recorded and answered from `answers` (Yes
// for questions when empty); the dialog is the real one, driven by `script`.
class TestUi : public WxUpdaterUi {
public:
    int ShowMessage(int type, const std::string& text, const std::string&) override {
        shown.push_back(text);
        if (type != kMessageQuestion)
            return 1;
        if (answers.empty())
            return 6;
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::unique_ptr<MainDialog> CreateMainDialog(CKvUpdaterApplication& app, int layout) override {
        if (prepare)
            prepare(*app.Updater());
        std::unique_ptr<MainDialog> dialog = WxUpdaterUi::CreateMainDialog(app, layout);
        dlg = dynamic_cast<CKvUpdaterDlg*>(wxTheApp->GetTopWindow());
        if (script && dlg) {
            // A timer, not a queued call: the start-up's event processing
            // before the modal run must not spin on a call queued again.
            timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { RunScript(); });
            timer_.StartOnce(20);
        }
        return dialog;
    }
    // Once the window is up (the modal run has begun).
    void RunScript() {
        if (!dlg)
            return;
        if (!dlg->IsShown()) {
            timer_.StartOnce(20);
            return;
        }
        script(*dlg);
        if (dlg && !dlg->Closed())
            dlg->CloseAction();
    }
    std::function<void(CKvUpdater&)> prepare;
    std::function<void(CKvUpdaterDlg&)> script;
    wxWeakRef<CKvUpdaterDlg> dlg;
    std::vector<std::string> shown;
    std::vector<int> answers;

private:
    wxTimer timer_;
};

// A bus with the sample deployment in the working folder, and the real
// application over it.
class DialogRig {
public:
    DialogRig() {
        const fs::path sample = hvx::testing::source_path("updater/deploy/sample");
        for (const char* file : {"updater.cfg", "firmware.sb", "updater.sb"})
            fs::copy_file(sample / file, cwd.path() / file);
        fs::create_directories(dir.path() / "services");
        services = platform::make_virtual_updater_services((dir.path() / "services").string());
        previousPlatform = platform::install(platform::make_virtual_platform(bus.root().string()));
        drives = std::make_unique<platform::VirtualDriveView>(bus.root());
        disks = platform::make_virtual_raw_disks(bus.root().string());
        boot = platform::make_virtual_boot_devices(bus.root().string());
        mtp = platform::make_virtual_mtp_bus(bus.root().string());
        ui.prepare = [this](CKvUpdater& u) {
            KvSearchDevices& d = u.SearchDevices();
            d.mscOptions.osClass = 9;
            d.mscOptions.drives = drives.get();
            d.mscOptions.makeTransport = [this](CKvUpdater* updater) -> std::unique_ptr<CKvScsi> {
                auto t = std::make_unique<CKvScsi_Nt>(updater, drives.get(), disks.get());
                t->SetRetryPause(0ms);
                // As the platform's transport: erased media is found when
                // the search asks for it.
                t->SetAcceptUninitializedMedia(updater->SearchDevices().mscOptions.acceptUninitializedMedia);
                return t;
            };
            d.bootOptions = {boot.get(), 9};
            d.mtpBus = mtp.get();
            d.clock = &clock;
            d.lockFolder = bus.root();
        };
        ::setenv("XDG_STATE_HOME", (dir.path() / "state").c_str(), 1);
    }
    ~DialogRig() { platform::install(std::move(previousPlatform)); }

    // `blank`: its media erased (no allocation table, not initialised).
    void AddPlayer(const std::string& name, PlayerMode mode, std::map<std::string, std::string> keys = {},
                   bool blank = false) {
        sim::SimFolder::CreateOptions c;
        c.blank_media = blank;
        c.description = sim::with_mode(sim::player_description(false), mode);
        c.description.extra["return_delay_ms"] = "0";
        for (auto& [k, v] : keys)
            c.description.extra[k] = v;
        sim::PlayerState state;
        state.media_bytes = 64ull << 20;
        c.player = state;
        ASSERT_EQ(bus.create(name, c), "");
    }

    int Run(const std::string& line, std::function<void(CKvUpdaterDlg&)> script) {
        ui.script = std::move(script);
        CKvUpdaterApplication app(ui, *services);
        ui.Attach(&app);
        return app.Run(line);
    }

    std::vector<std::uint8_t> Drive(std::uint8_t tag, const std::string& name = "p") {
        const sim::PlayerState s = *bus.player_state(name);
        for (const sim::PlayerDrive& d : s.drives)
            if (d.tag == tag) {
                std::vector<std::uint8_t> bytes(static_cast<std::size_t>(d.bytes));
                std::ifstream media(bus.media_image(name), std::ios::binary);
                media.seekg(static_cast<std::streamoff>(d.offset));
                media.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
                return bytes;
            }
        return {};
    }

    ScratchFolder cwd;
    hvx::testing::temp_folder dir;
    sim::SimFolder bus{dir.path() / "bus"};
    SwitchClock clock;
    TestUi ui;
    std::unique_ptr<platform::VirtualUpdaterServices> services;
    std::unique_ptr<platform::Platform> previousPlatform;
    std::unique_ptr<platform::VirtualDriveView> drives;
    std::unique_ptr<platform::RawDiskProvider> disks;
    std::unique_ptr<platform::BootDevices> boot;
    std::unique_ptr<platform::MtpBus> mtp;
};

std::string StatusOf(CKvUpdaterDlg& d) {
    return std::string(dynamic_cast<wxTextCtrl*>(d.FindWindow(CKvUpdaterDlg::kIdStatus))->GetValue().utf8_str());
}

bool Enabled(CKvUpdaterDlg& d, int id) {
    wxWindow* w = d.FindWindow(id);
    return w && w->IsEnabled();
}

// What a user sees of the state: status, START, options, Close, warning.
struct Seen {
    std::string status;
    bool start, options, close, warning;
    bool operator==(const Seen&) const = default;
};

Seen Look(CKvUpdaterDlg& d) {
    const bool options = d.Layout() == DialogLayout::Minimal ? false : Enabled(d, CKvUpdaterDlg::kIdFormat);
    return {StatusOf(d), Enabled(d, CKvUpdaterDlg::kIdStart), options, Enabled(d, CKvUpdaterDlg::kIdClose),
            d.FindWindow(CKvUpdaterDlg::kIdWarning)->IsShown()};
}

std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << "{\"" << s.status << "\" start " << s.start << " options " << s.options << " close " << s.close
               << " warning " << s.warning << "}";
}

// Every distinct look of the window, sampled on its own thread every 5 ms.
class Sampler : public wxTimer {
public:
    explicit Sampler(CKvUpdaterDlg& d) : dialog_(&d) { Start(5); }
    void Notify() override {
        if (!dialog_)
            return;
        const Seen now = Look(*dialog_);
        if (seen.empty() || !(seen.back() == now))
            seen.push_back(now);
    }
    bool Saw(const Seen& s) const { return std::find(seen.begin(), seen.end(), s) != seen.end(); }
    std::vector<Seen> seen;

private:
    wxWeakRef<CKvUpdaterDlg> dialog_;
};

void Click(wxWindow* window) {
    ASSERT_NE(window, nullptr);
    wxUIActionSimulator sim;
    const wxRect r = window->GetScreenRect();
    // From outside the window first: a pointer that is already there when
    // the window appears never entered the button, and GTK ignores its click.
    sim.MouseMove(1270, 1010);
    run_event_loop_for(50ms);
    sim.MouseMove(r.GetPosition() + wxPoint(r.GetWidth() / 2, r.GetHeight() / 2));
    run_event_loop_for(50ms);
    sim.MouseClick();
    run_event_loop_for(150ms);
}

::testing::AssertionResult WaitForStatus(CKvUpdaterDlg& d, const std::string& status,
                                         std::chrono::milliseconds limit = 30s) {
    if (run_event_loop_until([&] { return StatusOf(d) == status; }, limit))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "status \"" << StatusOf(d) << "\", not \"" << status << "\"";
}

// Ready, with no detection pending (a player that changed its mode on the
// bus brings a broadcast and a second detection), for 300 ms.
::testing::AssertionResult WaitForReady(CKvUpdaterDlg& d) {
    auto ready = [&] {
        return StatusOf(d) == "Ready" && !d.DetectionBusy() && d.FindWindow(CKvUpdaterDlg::kIdStart)->IsEnabled();
    };
    for (int round = 0; round < 20; ++round) {
        if (!run_event_loop_until(ready, 30s))
            break;
        run_event_loop_for(300ms);
        if (ready())
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "status \"" << StatusOf(d) << "\", not ready";
}

std::string Text(CKvUpdaterDlg& d, int id) {
    wxWindow* w = d.FindWindow(id);
    if (auto* edit = dynamic_cast<wxTextCtrl*>(w))
        return std::string(edit->GetValue().utf8_str());
    return w ? std::string(w->GetLabel().utf8_str()) : std::string("<none>");
}

std::vector<std::string> LogLines(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Without the time stamp "<date and time>: ".
        const std::size_t at = line.find(": ", line.find(':', line.find(':') + 1) + 1);
        lines.push_back(at == std::string::npos ? line : line.substr(at + 2));
    }
    return lines;
}

// Each layout's controls and texts, then the state table as the window goes
// through it: no player (Searching, then Waiting), a player plugged in (the
// broadcast: Searching, Ready), START (Updating), Complete.
TEST(UpdaterDialog, LayoutsAndTheirStatesThroughAWholeUpdate) {
    struct Case {
        const char* line;
        std::vector<std::pair<int, const char*>> texts;  // "<none>": no such control
    } cases[] = {
        {"/min",
         {{1010, "Current Firmware Version"}, {1001, "Upgrade Firmware Version"}, {1012, "&Start"}, {1, "&Close"},
          {1057, "Do NOT disconnect device during update."}, {1008, "<none>"}, {1014, "<none>"}, {1017, "<none>"},
          {1062, "<none>"}, {1004, "<none>"}}},
        {"/std",
         {{1012, "&Start"}, {1008, "&Format Data Area"}, {1007, "Download Options"}, {1017, "Show &Details"},
          {1018, "Firmware Version Details"}, {1014, ""}, {1062, "<none>"}, {1072, "<none>"}, {1004, "<none>"}}},
        {"/adv",
         {{1008, "&Format Data Area"}, {1062, "Full Media &Erase"}, {1071, "File System:"},
          {1069, "Updater Information"}, {1089, "Version:"}, {1063, "1.824.0.000"}, {1064, "SDK5.00"},
          {1111, "USB Vid_Pid:"}, {1004, "Device Details"}, {1085, "Chip ID:"}, {1164, "Protocol Version:"},
          {1070, "Media Details"}, {1081, "NAND ID:"}, {1019, "Data Area Details"}, {1113, "Free Space:"},
          {1094, "Sector Count:"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        DialogRig rig;
        bool ran = false;
        const int result = rig.Run(c.line, [&](CKvUpdaterDlg& d) {
            Sampler sampler(d);
            EXPECT_EQ(d.GetTitle(), "Firmware Update");
            for (auto [id, text] : c.texts)
                EXPECT_EQ(Text(d, id), text) << "control " << id;
            ASSERT_TRUE(WaitForStatus(d, "Please connect device"));
            const Seen searching{"Searching", false, false, true, false};
            const Seen waiting{"Please connect device", false, false, true, false};
            EXPECT_EQ(Look(d), waiting);

            // Plugged in: the platform's device notifier wakes the detection
            // (slowly enough to see the search).
            sampler.seen.clear();
            rig.clock.scale = 20;
            rig.AddPlayer("p", PlayerMode::Hostlink);
            ASSERT_TRUE(WaitForReady(d));
            const bool options = d.Layout() != DialogLayout::Minimal;
            EXPECT_TRUE(sampler.Saw(searching)) << ::testing::PrintToString(sampler.seen);
            EXPECT_EQ(Look(d), (Seen{"Ready", true, options, true, false}));
            EXPECT_EQ(Text(d, 1015), "001.000.000");
            rig.clock.scale = 200;

            // Slow enough to see the window during the update.
            rig.clock.scale = 10;
            sampler.seen.clear();
            Click(d.FindWindow(CKvUpdaterDlg::kIdStart));
            EXPECT_TRUE(d.CKvProgress::IsActive() || StatusOf(d) == "Complete") << "START not pressed";
            ASSERT_TRUE(WaitForStatus(d, "Complete"));
            EXPECT_TRUE(std::any_of(sampler.seen.begin(), sampler.seen.end(),
                                    [](const Seen& s) {
                                        return !s.start && !s.options && !s.close && s.warning;
                                    }))
                << ::testing::PrintToString(sampler.seen);
            EXPECT_EQ(Look(d), (Seen{"Complete", false, false, true, false}));
            ran = true;
            Click(d.FindWindow(CKvUpdaterDlg::kIdClose));
            EXPECT_TRUE(d.Closed());
        });
        EXPECT_TRUE(ran);
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(rig.ui.shown.empty()) << ::testing::PrintToString(rig.ui.shown);
    }
}

// A firmware file gone by START: the error box, the Error state, and the
// program's exit code is the update's.
TEST(UpdaterDialog, FailedUpdateEndsInErrorWithItsCode) {
    DialogRig rig;
    rig.AddPlayer("p", PlayerMode::Hostlink);
    const int result = rig.Run("/std", [&](CKvUpdaterDlg& d) {
        ASSERT_TRUE(WaitForReady(d));
        fs::remove("firmware.sb");
        Click(d.FindWindow(CKvUpdaterDlg::kIdStart));
        ASSERT_TRUE(WaitForStatus(d, "Error"));
        EXPECT_EQ(Look(d), (Seen{"Error", false, false, true, false}));
        Click(d.FindWindow(CKvUpdaterDlg::kIdClose));
    });
    EXPECT_EQ(result, -11);
    ASSERT_EQ(rig.ui.shown.size(), 1u);
    EXPECT_NE(rig.ui.shown[0].find("firmware"), std::string::npos) << rig.ui.shown[0];
}

// A player whose media is erased (never initialised, or an update cut off
// between its erase and the allocation) is offered: Ready, START asks the
// question of string 3640, Yes initialises and updates it; No ends in "Not
// updated" with an exit code of its own, the player untouched.
TEST(UpdaterDialog, ErasedPlayerIsOfferedAndInitialisedAfterTheQuestion) {
    struct Case {
        int answer;
        const char* status;
        int exit;
        std::size_t drives;
    } cases[] = {{6, "Complete", 0, 6}, {7, "Not updated", kErrNotUpdated, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        DialogRig rig;
        rig.AddPlayer("p", PlayerMode::Updater, {}, true);
        rig.ui.answers = {c.answer};
        const int result = rig.Run("/std", [&](CKvUpdaterDlg& d) {
            ASSERT_TRUE(WaitForReady(d));
            Click(d.FindWindow(CKvUpdaterDlg::kIdStart));
            ASSERT_TRUE(WaitForStatus(d, c.status, 120s));
            EXPECT_EQ(Look(d), (Seen{c.status, false, false, true, false}));
            Click(d.FindWindow(CKvUpdaterDlg::kIdClose));
        });
        EXPECT_EQ(result, c.exit);
        EXPECT_TRUE(rig.ui.answers.empty()) << "the question of string 3640 was not asked";
        EXPECT_EQ(rig.bus.player_state("p")->drives.size(), c.drives);
    }
}

// During an update no read-only field takes the focus (the buttons and
// options are disabled, and a caret in "Current Firmware Version" misleads);
// with no player the data-area labels grey out with the other panels; the
// progress bars are drawn as high as they are.
TEST(UpdaterDialog, FocusAndPanelsFollowTheState) {
    {
        DialogRig rig;
        const int result = rig.Run("/adv", [&](CKvUpdaterDlg& d) {
            ASSERT_TRUE(WaitForStatus(d, "Please connect device", 120s));
            for (int label : {1100, 1113, 1093, 1095, 1094})
                EXPECT_FALSE(Enabled(d, label)) << "data-area label " << label;
            Click(d.FindWindow(CKvUpdaterDlg::kIdClose));
        });
        EXPECT_EQ(result, 0);
    }
    DialogRig rig;
    rig.AddPlayer("p", PlayerMode::Hostlink);
    const int result = rig.Run("/adv", [&](CKvUpdaterDlg& d) {
        ASSERT_TRUE(WaitForReady(d));
        std::vector<int> focused;
        wxTimer watch;
        watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (wxWindow* focus = wxWindow::FindFocus(); focus && d.CKvProgress::IsActive())
                if (dynamic_cast<wxTextCtrl*>(focus))
                    focused.push_back(focus->GetId());
        });
        watch.Start(10);
        rig.clock.scale = 10;
        Click(d.FindWindow(CKvUpdaterDlg::kIdStart));
        ASSERT_TRUE(WaitForStatus(d, "Complete", 120s));
        watch.Stop();
        EXPECT_TRUE(focused.empty()) << "focus in read-only field " << focused.front();
        // The overall bar, full at Complete, is drawn across the height it
        // was given (read back from the screen).
        wxWindow* bar = d.FindWindow(CKvUpdaterDlg::kIdOverallBar);
        run_event_loop_for(200ms);
        const wxRect r = bar->GetScreenRect();
        wxBitmap shot(r.GetWidth(), r.GetHeight());
        {
            wxMemoryDC memory(shot);
            wxScreenDC screen;
            memory.Blit(0, 0, r.GetWidth(), r.GetHeight(), &screen, r.GetX(), r.GetY());
        }
        const wxImage image = shot.ConvertToImage();
        const wxColour fill = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
        int filledRows = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            filledRows += image.GetRed(image.GetWidth() / 2, y) == fill.Red() &&
                          image.GetGreen(image.GetWidth() / 2, y) == fill.Green() &&
                          image.GetBlue(image.GetWidth() / 2, y) == fill.Blue();
        EXPECT_GE(bar->GetSize().GetHeight(), 18);
        EXPECT_GE(filledRows, bar->GetSize().GetHeight() - 4) << "the bar is drawn " << filledRows << " pixels high";
        Click(d.FindWindow(CKvUpdaterDlg::kIdClose));
    });
    EXPECT_EQ(result, 0);
}

// A START that finds no player ends in Error with the -53 box, whose text
// says to reconnect the player and press START: the detection waits for it,
// and after the player is plugged in again START updates it.
TEST(UpdaterDialog, StartWithoutThePlayerWaitsForItAgain) {
    DialogRig rig;
    rig.AddPlayer("p", PlayerMode::Hostlink);
    const int result = rig.Run("/std", [&](CKvUpdaterDlg& d) {
        ASSERT_TRUE(WaitForReady(d));
        // Gone before the broadcast of its leaving is handled: START, pressed
        // in the same turn of the window's events, finds nothing.
        ASSERT_EQ(rig.bus.unplug("p"), "");
        d.OnStart();
        ASSERT_TRUE(WaitForStatus(d, "Error"));
        ASSERT_EQ(rig.ui.shown.size(), 1u);
        EXPECT_EQ(rig.ui.shown[0].rfind("The device is not connected to a USB port.", 0), 0u) << rig.ui.shown[0];
        ASSERT_EQ(rig.bus.plug("p"), "");
        ASSERT_TRUE(WaitForReady(d));
        Click(d.FindWindow(CKvUpdaterDlg::kIdStart));
        ASSERT_TRUE(WaitForStatus(d, "Complete", 120s));
        Click(d.FindWindow(CKvUpdaterDlg::kIdClose));
    });
    // The run's last update is the one that counts.
    EXPECT_EQ(result, 0);
}

// The dialog's own lines of a whole update, compared line by line, from a
// player in hostlink mode and from one in recovery mode; the device layer's
// lines between them are its own tests' business.
TEST(UpdaterDialog, UpdateLogsTheDialogsLines) {
    for (PlayerMode mode : {PlayerMode::Hostlink, PlayerMode::Recovery}) {
        SCOPED_TRACE(mode == PlayerMode::Hostlink ? "hostlink" : "recovery");
        DialogRig rig;
        rig.AddPlayer("p", mode);
        const int result = rig.Run("/adv /log log.txt", [&](CKvUpdaterDlg& d) {
            ASSERT_TRUE(WaitForReady(d));
            Click(d.FindWindow(CKvUpdaterDlg::kIdStart));
            ASSERT_TRUE(WaitForStatus(d, "Complete"));
            Click(d.FindWindow(CKvUpdaterDlg::kIdClose));
        });
        EXPECT_EQ(result, 0);
        std::vector<std::string> dialogLines;
        bool dump = false;
        for (const std::string& l : LogLines("log.txt")) {
            if (l == "Dumping Updater/Device details.")
                dump = true;
            if (dump || l.rfind("*", 0) == 0 || l.rfind("<User", 0) == 0 || l == "START button enabled." ||
                l == "Firmware Download Started" || l.rfind("Protocol version", 0) == 0 ||
                l.rfind("Sending the ChipReset", 0) == 0 || l.rfind("Deployment", 0) == 0 ||
                l.rfind("The Player Recovery", 0) == 0)
                dialogLines.push_back(l);
            if (l.rfind(" Sector Count:", 0) == 0)
                dump = false;
        }
        // The udev rule may or may not be installed on the machine.
        ASSERT_GE(dialogLines.size(), 3u);
        EXPECT_EQ(dialogLines[0], "Deployment values read from updater.cfg.");
        EXPECT_EQ(dialogLines[1].rfind("The Player Recovery Device Class drivers are ", 0), 0u) << dialogLines[1];
        EXPECT_EQ(dialogLines[2], "*Searching");
        // From the search's end to Close.
        // The last detection before START (a player that changed its mode
        // brings a second one).
        auto last = std::find(dialogLines.rbegin(), dialogLines.rend(), "START button enabled.");
        ASSERT_NE(last, dialogLines.rend());
        auto ready = std::prev(last.base());
        const std::vector<std::string> expected = {
            "START button enabled.",
            "*Ready",
            "<User clicked START.>",
            "Dumping Updater/Device details.",
            " Version:1.824.0.000",
            " Base SDK: SDK5.00",
            " USB VID_PID:  2A7B_A010\\8000",
            " Bound Resources:6",
            " Chip ID:6400",
            " ROM Revision:0x2",
            " External RAM:",
            " Virtual RAM:",
            " Serial#:  ",
            " Mode:  UPD",
            " Type:  NAND",
            " Chip Selects Enabled:  ",
            " Manufacturer:  ",
            " Cell Type:  ",
            " NAND ID:  ",
            " Capacity:  ",
            " Page Size:  ",
            "&Format Data Area: No",
            "Full Media &Erase: No",
            " " + std::string("  "),
            " Free Space:  ",
            " File System:  ",
            " Sector Size:  ",
            " Sector Count:  ",
            "Firmware Download Started",
            "Protocol version: 4.0",
            "*Initializing...",
            "*Locking drives",
            "*Erasing: Firmware Img 1",
            "*Writing: Firmware Img 1",
            "*Erasing: Firmware Img 2",
            "*Writing: Firmware Img 2",
            "*Erasing: Firmware Img 3",
            "*Writing: Firmware Img 3",
            "*Verifying...",
            "Dumping Updater/Device details.",  // not: the data area after the update has no header
        };
        std::vector<std::string> got(ready, dialogLines.end());
        // After the update: the data area lines, Unlocking, Closing, the chip
        // reset, Complete, Close.
        const std::vector<std::string> tail = {
            "Dumping Updater/Device details.", "   ", " Free Space:  ", " File System:  ", " Sector Size:  ", " Sector Count:  ", "*Unlocking drives",
            "*Closing", "Sending the ChipReset(0x31) command).", "*Complete", "<User clicked CLOSE.>"};
        std::string all;
        for (const std::string& l : got)
            all += l + "\n";
        ASSERT_GE(got.size(), expected.size() - 1 + tail.size()) << all;
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + static_cast<long>(expected.size()) - 1),
                  std::vector<std::string>(expected.begin(), expected.end() - 1));
        EXPECT_EQ(std::vector<std::string>(got.end() - static_cast<long>(tail.size()), got.end()), tail);
    }
}

// Close while the detection waits for a player that never comes back from
// its mode change: the cancel event ends the wait at once, not after its
// two minutes, and the window closes.
TEST(UpdaterDialog, CloseDuringADetectionEndsItsWait) {
    DialogRig rig;
    rig.clock.scale = 1;  // the wait is two real minutes
    rig.AddPlayer("p", PlayerMode::Recovery, {{"never_return", "1"}});
    std::chrono::steady_clock::duration closing{};
    const int result = rig.Run("/std /log log.txt", [&](CKvUpdaterDlg& d) {
        ASSERT_TRUE(run_event_loop_until(
            [&] {
                for (const std::string& l : LogLines("log.txt"))
                    if (l.rfind("Waitng for up to 2 minutes", 0) == 0)
                        return true;
                return false;
            },
            30s));
        EXPECT_TRUE(d.DetectionBusy());
        const auto start = std::chrono::steady_clock::now();
        Click(d.FindWindow(CKvUpdaterDlg::kIdClose));
        closing = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(d.Closed());
        EXPECT_TRUE(d.CancelSet());
        EXPECT_FALSE(d.DetectionBusy());  // the detection has ended
    });
    EXPECT_EQ(result, 0);
    EXPECT_LT(closing, 5s);
    // The detection's own last lines may follow the Close line.
    const std::vector<std::string> lines = LogLines("log.txt");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "<User clicked CLOSE.>"), lines.end());
    EXPECT_TRUE(rig.ui.shown.empty()) << ::testing::PrintToString(rig.ui.shown);
}

// The close box during an update that erases the media: the update goes on
// to its end (the hidden drives are saved and written back, the firmware is
// written), the window meanwhile keeps repainting (the warning blinks on)
// and says under its warning that it closes when the update has ended; then
// it closes by itself.
TEST(UpdaterDialog, CloseBoxDuringAnUpdateLosesNothing) {
    DialogRig rig;
    rig.AddPlayer("p", PlayerMode::Hostlink);
    std::vector<std::uint8_t> janus;
    const int result = rig.Run("/adv /erasemedia /default /log log.txt", [&](CKvUpdaterDlg& d) {
        ASSERT_TRUE(WaitForReady(d));
        janus = rig.Drive(0x0B);
        ASSERT_FALSE(janus.empty());
        rig.clock.scale = 1;  // the update's first pause lasts a real second
        // The update runs inside the click; the close box is pressed while
        // it keeps the window alive.
        XDisplay x;
        ASSERT_TRUE(x);
        bool activeAtClose = false;
        std::vector<wxColour> blinks;
        std::string warningText;
        wxTimer closeBox, watch;
        auto* warning = dynamic_cast<CKvColorLabel*>(d.FindWindow(CKvUpdaterDlg::kIdWarning));
        ASSERT_NE(warning, nullptr);
        watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (!d.CKvProgress::IsActive())
                return;
            if (blinks.empty() || blinks.back() != warning->CurrentTextColour())
                blinks.push_back(warning->CurrentTextColour());
            warningText = std::string(warning->GetLabel().utf8_str());
        });
        closeBox.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            activeAtClose = d.CKvProgress::IsActive();
            x.SendDeleteWindow(x.FindTopLevel("Firmware Update"));
            watch.Start(20);
        });
        closeBox.StartOnce(400);
        Click(d.FindWindow(CKvUpdaterDlg::kIdStart));
        EXPECT_TRUE(activeAtClose);
        EXPECT_TRUE(d.CancelSet());
        EXPECT_GE(blinks.size(), 2u) << "the warning stopped blinking after the close box";
        EXPECT_EQ(warningText,
                  "Do NOT disconnect device during update.\nThe window closes when the update under way has ended.");
        EXPECT_TRUE(run_event_loop_until([&] { return d.Closed(); }, 60s));
    });
    EXPECT_EQ(result, 0);
    const std::vector<std::string> lines = LogLines("log.txt");
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Close requested during the update: the window closes when the update has ended."),
              lines.end());
    EXPECT_EQ(lines.back(), "<User clicked CLOSE.>");
    EXPECT_EQ(rig.Drive(0x0B), janus);  // the hidden drive came back
    std::ifstream firmware("firmware.sb", std::ios::binary);
    std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(firmware)), {});
    const std::vector<std::uint8_t> written = rig.Drive(0x50);
    ASSERT_GE(written.size(), image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), written.begin())) << [&] {
        std::string all;
        for (const std::string& l : lines)
            all += l + "\n";
        return all;
    }();
}

// Broadcasts while a detection is pending or running are dropped; after
// START none starts a detection and START stays disabled.
TEST(UpdaterDialog, BroadcastsDroppedWhileDetectingAndAfterStart) {
    DialogRig rig;
    rig.AddPlayer("p", PlayerMode::Hostlink);
    const int result = rig.Run("/std", [&](CKvUpdaterDlg& d) {
        ASSERT_TRUE(WaitForReady(d));
        ASSERT_TRUE(run_event_loop_until([&] { return !d.DetectionBusy(); }));
        const int before = d.DetectionsDone();
        for (int i = 0; i < 5; ++i)
            d.OnDeviceNodesChanged();
        EXPECT_FALSE(Enabled(d, CKvUpdaterDlg::kIdStart));
        ASSERT_TRUE(run_event_loop_until([&] { return !d.DetectionBusy() && StatusOf(d) == "Ready"; }));
        EXPECT_EQ(d.DetectionsDone(), before + 1);

        Click(d.FindWindow(CKvUpdaterDlg::kIdStart));
        ASSERT_TRUE(WaitForStatus(d, "Complete"));
        const int after = d.DetectionsDone();
        d.OnDeviceNodesChanged();
        run_event_loop_for(500ms);
        EXPECT_EQ(d.DetectionsDone(), after);
        EXPECT_EQ(Look(d), (Seen{"Complete", false, false, true, false}));
    });
    EXPECT_EQ(result, 0);
}

// Unchecking "Format Data Area" unchecks "Full Media Erase"; checking "Full
// Media Erase" checks "Format Data Area" and enables the file-system list;
// in the standard layout checking "Format Data Area" asks string 3162 and
// No unchecks it again.
TEST(UpdaterDialog, CheckBoxRules) {
    auto checked = [](CKvUpdaterDlg& d, int id) { return dynamic_cast<wxCheckBox*>(d.FindWindow(id))->GetValue(); };
    {
        DialogRig rig;
        rig.AddPlayer("p", PlayerMode::Hostlink);
        rig.Run("/adv", [&](CKvUpdaterDlg& d) {
            ASSERT_TRUE(WaitForReady(d));
            EXPECT_FALSE(checked(d, CKvUpdaterDlg::kIdFormat));
            EXPECT_FALSE(Enabled(d, CKvUpdaterDlg::kIdFileSystem));
            Click(d.FindWindow(CKvUpdaterDlg::kIdFullErase));
            EXPECT_TRUE(checked(d, CKvUpdaterDlg::kIdFullErase));
            EXPECT_TRUE(checked(d, CKvUpdaterDlg::kIdFormat));
            EXPECT_TRUE(Enabled(d, CKvUpdaterDlg::kIdFileSystem));
            Click(d.FindWindow(CKvUpdaterDlg::kIdFormat));
            EXPECT_FALSE(checked(d, CKvUpdaterDlg::kIdFormat));
            EXPECT_FALSE(checked(d, CKvUpdaterDlg::kIdFullErase));
            EXPECT_FALSE(Enabled(d, CKvUpdaterDlg::kIdFileSystem));
        });
        EXPECT_TRUE(rig.ui.shown.empty());
    }
    DialogRig rig;
    rig.AddPlayer("p", PlayerMode::Hostlink);
    rig.ui.answers = {7, 6};
    rig.Run("/std", [&](CKvUpdaterDlg& d) {
        ASSERT_TRUE(WaitForReady(d));
        Click(d.FindWindow(CKvUpdaterDlg::kIdFormat));
        EXPECT_FALSE(checked(d, CKvUpdaterDlg::kIdFormat));  // No
        Click(d.FindWindow(CKvUpdaterDlg::kIdFormat));
        EXPECT_TRUE(checked(d, CKvUpdaterDlg::kIdFormat));  // Yes
    });
    ASSERT_EQ(rig.ui.shown.size(), 2u);
    EXPECT_EQ(rig.ui.shown[0].rfind("Formatting erases all files in the data area", 0), 0u) << rig.ui.shown[0];
}

}  // namespace

namespace {

// Not part of the suite (run with --gtest_also_run_disabled_tests
// --gtest_filter='*LongestGap*'): the longest time the window's thread
// handles no event while a whole update runs in the product's real time,
// measured by a 5 ms timer; prints the figure and where it fell.
TEST(UpdaterDialogTiming, DISABLED_LongestGapDuringAnUpdate) {
    DialogRig rig;
    rig.AddPlayer("p", PlayerMode::Hostlink);
    rig.Run("/adv /log log.txt", [&](CKvUpdaterDlg& d) {
        ASSERT_TRUE(WaitForReady(d));
        rig.clock.scale = 1;
        using Clock = std::chrono::steady_clock;
        Clock::time_point last = Clock::now();
        Clock::duration longest{}, longestOutsidePauses{};
        std::string where;
        wxTimer tick;
        tick.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            const Clock::time_point now = Clock::now();
            if (now - last > longest) {
                longest = now - last;
                where = StatusOf(d);
            }
            last = now;
        });
        tick.Start(5);
        const Clock::time_point start = Clock::now();
        Click(d.FindWindow(CKvUpdaterDlg::kIdStart));
        ASSERT_TRUE(WaitForStatus(d, "Complete"));
        tick.Stop();
        (void)longestOutsidePauses;
        std::printf("update: %.0f ms; longest gap between handled events: %.1f ms (status \"%s\")\n",
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                    std::chrono::duration<double, std::milli>(longest).count(), where.c_str());
    });
}

}  // namespace
