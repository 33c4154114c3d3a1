/*
 * Runs the two search commands: detect asks the updater once what is connected, while prepare
 * makes it search twice to get the player ready. RunSearch enters the chosen folder, builds a
 * configured updater, lends it the log and the progress line, and then judges the outcome by the
 * mode the updater holds afterwards. What it finds is gathered in one report, printed as JSON or
 * text at the end. Failure messages go to standard error, which leaves standard output to the
 * report.
 */
#include "updater/device/tool/kvdevice_modes.h"

#include "platform/boot_devices.h"
#include "platform/process.h"
#include "platform/updater_services.h"
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_deployment.h"
#include "updater/app/kv_progress.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_updater.h"
#include "updater/device/tool/kvdevice_bound.h"
#include "updater/device/tool/kvdevice_failure.h"
#include "updater/device/tool/kvdevice_report.h"
#include "updater/device/tool/kvdevice_setup.h"
#include "updater/device/tool/kvdevice_stderr_log.h"

#include <filesystem>
#include <iostream>
#include <memory>

namespace hvx::kvdevice {

using namespace hvx::updater;

namespace {

// These names appear in the report under "mode" and in the messages, so scripts may depend on
// them. With no default label, a compiler can warn when a new mode is not handled.
const char* ModeName(DeviceMode mode) {
    switch (mode) {
    case DeviceMode::Recovery: return "recovery";
    case DeviceMode::Mtp: return "mtp";
    case DeviceMode::HostlinkMsc: return "hostlink";
    case DeviceMode::LimitedMsc: return "limited";
    case DeviceMode::UpdaterMsc: return "updater";
    case DeviceMode::Hid: return "hid";
    case DeviceMode::None: break;
    }
    return "none";
}

// A progress line on a terminal: what the search does, and that it is alive.
class TerminalProgress : public CKvProgress {
public:
    explicit TerminalProgress(bool show) : show_(show) {}
    ~TerminalProgress() override {
        // Wipes the line only if one was drawn, so no escape codes reach a standard error that is
        // not a terminal.
        if (shown_)
            std::cerr << "\r\033[K" << std::flush;
    }
    void SetTotalSteps(int) override {}
    void SetOperation(int code, int) override {
        // Other operations clear the words, and the line then just says "searching".
        status_ = code == 77 ? "Initializing..." : "";
        Draw();
    }
    void KeepAlive(int) override {
        ++ticks_;
        Draw();
    }
    void StepIt() override {}
    void RefreshDeviceInfo() override {}

private:
    void Draw() {
        if (!show_)
            return;
        static const char spin[] = "|/-\\";
        // Returns to the first column and erases to the end of the line, so a shorter text leaves
        // no remains of a longer one. The modulo picks one of the four signs: tick 5 shows
        // spin[1], the slash.
        std::cerr << "\r\033[K" << spin[ticks_ % 4] << " searching " << status_ << std::flush;
        shown_ = true;
    }
    bool show_;
    bool shown_ = false;
    int ticks_ = 0;
    std::string status_;
};

}  // namespace

void NoteAccessRule(CKvUpdater& updater) {
    // The Linux counterpart of the installed recovery driver.
    std::string where;
    const bool rule = platform::boot_devices().access_rule_installed(where);
    updater.Log(std::string("The Player Recovery Device Class drivers are ") + (rule ? "" : "NOT ") + "installed.");
    if (rule) {
        // The rule is there; whether it gave this user the player is the
        // start-up decision's to say.
        const platform::DeviceReach reach = platform::updater_services().device_reach("kvdevice");
        if (!reach.reachable)
            std::cerr << "kvdevice: " << reach.what_to_do << "\n";
        return;
    }
    // The backend names what it looked for: the udev rule file, or (Windows)
    // the recovery driver's registration.
    const std::string file = platform::kPlayerUdevRule;
    // Tells the two platforms apart by whether the reported path ends in the rule's file name. The
    // length test must come first: with a shorter path the unsigned subtraction would wrap, and
    // compare would throw for a start beyond the end.
    if (where.size() >= file.size() && where.compare(where.size() - file.size(), file.size(), file) == 0)
        std::cerr << "kvdevice: the udev rule that lets you open the player's devices is not installed; as root:\n"
                  << "  install -m 644 packaging/udev/" << platform::kPlayerUdevRule << " /etc/udev/rules.d/\n"
                  << "  udevadm control --reload-rules && udevadm trigger\n";
    else
        std::cerr << "kvdevice: the player's recovery device driver is not installed (" << where
                  << " is missing); a player in recovery mode cannot be reached until it is\n";
}

bool IsSearchCommand(const std::string& name) { return name == "detect" || name == "prepare"; }

int RunSearch(const Options& options) {
    if (options.folder) {
        std::error_code ec;
        // Changes the folder for the whole process; WhatToDo later names this folder in its hint
        // for code -11.
        std::filesystem::current_path(*options.folder, ec);
        if (ec) {
            std::cerr << "kvdevice: cannot use the folder " << *options.folder << ": " << ec.message() << "\n";
            return kExitUsage;
        }
    }
    StderrLog log(options.verbose);
    // Log and progress are declared before the updater that uses them, so they are destroyed after
    // it.
    TerminalProgress progress(options.command == "prepare" && !options.json &&
                               platform::is_terminal(platform::StandardStream::Error));
    // The deployment's own values, read after the bound ones.
    std::string problem;
    std::unique_ptr<ConfiguredUpdater> configured = ConfigureUpdater(log, problem);
    if (!configured) {
        std::cerr << "kvdevice: " << problem << "\n";
        return kExitUsage;
    }
    const bool deployed = configured->deployed;
    CKvUpdater& updater = *configured->updater;
    updater.SetProgress(&progress);

    NoteAccessRule(updater);
    if (deployed)
        updater.Log(std::string("Deployment values read from ") + kDeploymentFile + ".");
    updater.MtpEnabled();

    Report report;
    report.Text("command", options.command);
    int result = 0;
    // One bound stays in scope across both searches of prepare, and it is asked afterwards why a
    // search ended.
    SearchBound bound(updater, options.timeoutSeconds);
    if (options.command == "detect") {
        result = updater.FindDevice(SearchKind::Any);
    } else {
        // As the program does it: the background detection at start-up (which
        // resets a running player as the configuration says), then the
        // update's own search.
        updater.FindAndPrepareDevice(0);
        updater.CloseDevice();
        // Only this second result counts; that of the start-up search is dropped.
        result = updater.FindAndPrepareDevice(1);
    }
    const DeviceMode mode = updater.Mode();
    const bool found = mode != DeviceMode::None;
    const bool ready = mode == DeviceMode::UpdaterMsc || mode == DeviceMode::HostlinkMsc;
    // detect succeeds with a player in whatever mode, while prepare needs a usable mode and a
    // result of 0. A player left in limited mode is thus a success for detect and a failure for
    // prepare.
    const bool ok = options.command == "detect" ? found : ready && result == 0;
    report.Text("mode", ModeName(mode));
    report.Text("mode_text", DeviceModeText(mode));
    if (found || result != 0)
        report.Number("result", result);
    char letter = 0;
    if (updater.GetDataDriveLetter(letter) == 0 && letter)
        report.Text("drive", std::string(1, letter) + ":");
    // A stop counts only if the goal was missed: when Ctrl+C arrives after the player became
    // ready, the command still reports success and exits with 0.
    const bool stopped = !ok && (bound.Interrupted() || bound.TimedOut());
    if (stopped) {
        const std::string message =
            bound.Interrupted()
                ? std::string("interrupted: the search stopped")
                : "no player was ready within " + std::to_string(options.timeoutSeconds) + " seconds (--timeout)";
        updater.Log(message + ".");
        std::cerr << "kvdevice: " << message << "; the player is in " << ModeName(mode)
                  << " mode now (kvdevice detect shows it)\n";
        report.Text("error", bound.Interrupted() ? "interrupted" : "timeout");
    }
    report.Flag("ok", ok);
    if (!ok) {
        // What happened and what to do, as every other command says it.
        std::string message =
            found ? std::string("the player (") + ModeName(mode) + " mode) was not brought into a mode that takes firmware"
                  : options.command + " found no player";
        message = FailureMessage(configured->resource.get(), message, result);
        // FailureMessage has already added the hint if the code has one, so the general advice is
        // kept for codes without. Code -11 therefore ends with the --dir hint alone.
        if (WhatToDo(result).empty())
            message += found ? "; run it again with --verbose to see the search"
                             : "; plug one in (kvdevice list shows every player, in any mode)";
        std::cerr << "kvdevice: " << message << "\n";
        report.Text("message", message);
    }
    // Closed only after the mode and the drive letter have been read from the updater.
    updater.CloseDevice();
    if (options.json)
        report.PrintJson(std::cout);
    else
        report.PrintText(std::cout);
    if (ok)
        return kExitOk;
    // A timeout exits with 1 like other failures; only an interrupted search gives 130.
    return stopped && bound.Interrupted() ? kExitInterrupted : kExitFailed;
}

}  // namespace hvx::kvdevice
