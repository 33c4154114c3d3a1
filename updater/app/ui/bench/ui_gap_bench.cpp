// How responsive KvUpdaterApp's window stays while it updates a player: the
// program's own start-up runs "/autostart /autoquit" (the window shown, START
// pressed once a player is ready, closed at the end) while a 5 ms timer on
// the window's thread notes when each of its events is handled. Prints the
// longest and the 99th-percentile gap between two handled events, during
// the update and over the whole run, and the update's result.
//
// Run from a folder with the firmware files, HVX_SIM naming a bus with a
// player (updater/app/ui/bench/updater_bench.sh sets this up). The update's
// questions are answered "Yes" as a user would, by the box's own button.
//
//   kv_ui_gap_bench [extra switches...]

#include "platform/updater_services.h"
#include "updater/app/kv_application.h"
#include "updater/app/kv_progress.h"
#include "updater/app/ui/kv_message_box.h"
#include "updater/app/ui/kv_updater_dlg.h"
#include "updater/app/ui/kv_wx_updater_ui.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// Gaps between handled timer events, kept apart for the time the update runs.
class GapMeter : public wxTimer {
public:
    void Notify() override {
        const auto now = Clock::now();
        const bool active = UpdateActive();
        const int operation = Operation();
        if (ticks_ > 0) {
            const double gap = std::chrono::duration<double, std::milli>(now - last_).count();
            all_.push_back(gap);
            if (active || lastActive_) {
                update_.push_back(gap);
                if (gap > longest_) {
                    longest_ = gap;
                    longestFrom_ = lastOperation_;
                    longestTo_ = operation;
                }
            }
        }
        lastOperation_ = operation;
        if (active && !sawUpdate_) {
            sawUpdate_ = true;
            updateStart_ = now;
        }
        if (lastActive_ && !active)
            updateEnd_ = now;
        last_ = now;
        lastActive_ = active;
        ++ticks_;
    }
    void Print() const {
        Line("during the update", update_);
        Line("whole run", all_);
        if (!update_.empty())
            std::printf("longest gap during the update: from operation %d to operation %d\n", longestFrom_, longestTo_);
        if (sawUpdate_ && updateEnd_ > updateStart_)
            std::printf("update ran %.0f ms on the virtual player\n",
                        std::chrono::duration<double, std::milli>(updateEnd_ - updateStart_).count());
        else
            std::printf("no update was seen running\n");
    }

private:
    static hvx::updater::CKvUpdaterDlg* Dialog() {
        return wxTheApp ? dynamic_cast<hvx::updater::CKvUpdaterDlg*>(wxTheApp->GetTopWindow()) : nullptr;
    }
    static bool UpdateActive() {
        auto* dialog = Dialog();
        return dialog && static_cast<const hvx::updater::CKvProgress*>(dialog)->IsActive();
    }
    // The operation code the window shows (see the status texts), -1 without a window.
    static int Operation() {
        auto* dialog = Dialog();
        return dialog ? dialog->CurrentOperation() : -1;
    }
    static void Line(const char* what, std::vector<double> gaps) {
        if (gaps.empty()) {
            std::printf("%-18s no events\n", what);
            return;
        }
        std::sort(gaps.begin(), gaps.end());
        const double p99 = gaps[std::min(gaps.size() - 1, gaps.size() * 99 / 100)];
        std::printf("%-18s %6zu events, longest gap %7.1f ms, 99th percentile %6.1f ms, median %5.1f ms\n", what,
                    gaps.size() + 1, gaps.back(), p99, gaps[gaps.size() / 2]);
    }

    Clock::time_point last_, updateStart_, updateEnd_;
    bool lastActive_ = false, sawUpdate_ = false;
    int lastOperation_ = -1, longestFrom_ = -1, longestTo_ = -1;
    double longest_ = 0;
    long ticks_ = 0;
    std::vector<double> all_, update_;
};

// Answers each question "Yes" through the box's own button (the program's
// box), or at once for the system box, which GTK cannot be clicked through.
class YesAnswers : public wxModalDialogHook {
public:
    YesAnswers() { Register(); }
    ~YesAnswers() override { Unregister(); }
    int asked = 0;

protected:
    int Enter(wxDialog* dialog) override {
        ++asked;
        if (dynamic_cast<wxMessageDialog*>(dialog))
            return wxID_YES;
        if (dynamic_cast<hvx::updater::CKvMessageBox*>(dialog)) {
            wxWindow* yes = dialog->FindWindow(hvx::updater::CKvMessageBox::kIdYes);
            const int id = yes && yes->IsShown() ? hvx::updater::CKvMessageBox::kIdYes
                                                 : hvx::updater::CKvMessageBox::kIdOk;
            dialog->CallAfter([dialog, id] {
                wxCommandEvent click(wxEVT_BUTTON, id);
                click.SetEventObject(dialog->FindWindow(id));
                dialog->GetEventHandler()->ProcessEvent(click);
            });
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

}  // namespace

int main(int argc, char** argv) {
    std::string commandLine = "/autostart /autoquit /log ui-gap-bench.log";
    for (int i = 1; i < argc; ++i)
        commandLine += " " + std::string(argv[i]);

    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    int exitCode = 0;
    {
        GapMeter meter;
        YesAnswers answers;
        meter.Start(5);
        const auto start = Clock::now();
        hvx::updater::WxUpdaterUi ui;
        hvx::updater::CKvUpdaterApplication app(ui, hvx::platform::updater_services());
        ui.Attach(&app);
        exitCode = app.Run(commandLine);
        meter.Stop();
        std::printf("KvUpdaterApp %s: exit code %d after %.0f ms, %d question(s) answered\n", commandLine.c_str(),
                    exitCode, std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                    answers.asked);
        meter.Print();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return exitCode == 0 ? 0 : 1;
}
