/*
 * Runs one update from the command line to the exit status. RunUpdate enters the folders, opens
 * the log, configures the updater, settles which player is meant and hides the others, then lets
 * the update road do the work under a shared search turn and a time limit. CliFace answers the
 * road's questions and remembers what was asked or refused; Outcome gathers the report. After the
 * run, the flags, the result and those memories together decide the message and exit status, and
 * the order of these tests matters.
 */
#include "updater/device/tool/kvdevice_update.h"

#include "platform/boot_devices.h"
#include "platform/device_lock.h"
#include "platform/process.h"
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_deployment.h"
#include "updater/app/kv_logger.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_updater.h"
#include "updater/device/kv_update_road.h"
#include "updater/device/kv_usb_msc_dev_files.h"
#include "updater/device/tool/kvdevice_bound.h"
#include "updater/device/tool/kvdevice_failure.h"
#include "updater/device/tool/kvdevice_modes.h"
#include "updater/device/tool/kvdevice_progress.h"
#include "updater/device/tool/kvdevice_question.h"
#include "updater/device/tool/kvdevice_report.h"
#include "updater/device/tool/kvdevice_select.h"
#include "updater/device/tool/kvdevice_setup.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

namespace hvx::kvdevice {

using namespace hvx::updater;

namespace {

constexpr int kNotFound = -22;
constexpr int kStringDownloadStarted = 3207;
// Updates on one bus take turns through the search: a player in recovery
// mode does not say which player it is, so only one may be on its way there.
constexpr const char* kSearchTurn = "kvdevice-search";
// The busy message in RunUpdate spells out 30 minutes, so the two have to change together.
constexpr auto kSearchTurnWait = std::chrono::minutes(30);

// The updater's log file (--log) and, with --verbose, standard error.
class UpdateLog : public CKvBaseToLogger {
public:
    // The file is null when --log is not given; it is not owned and has to outlive this object.
    UpdateLog(bool verbose, CKvLogger* file) : verbose_(verbose), file_(file) {}
    int Log(const std::string& text) override {
        if (file_)
            file_->Log(text);
        if (verbose_)
            std::cerr << text << "\n";
        return 0;
    }

private:
    bool verbose_;
    CKvLogger* file_;
};

// The questions: --yes answers them, a terminal is asked, anything else
// refuses (nothing is written before the questions).
class CliFace : public KvOptionsFace {
public:
    CliFace(const Options& options, CKvResource& resource, UpdateProgress& progress)
        : options_(options), resource_(resource), progress_(progress) {}

    bool AskYesNo(int id) override {
        // Noted before any answer, so RunUpdate can tell a run that asked something from one that
        // never got that far.
        asked.push_back(id);
        if (options_.yes)
            return true;
        std::string text;
        resource_.LoadString(id, text);
        // The bar is wiped so that the question does not run on behind it.
        progress_.Clear();
        const Answer answer = AskOnTerminal(text, false, options_.json);
        // With nobody to ask the answer is no, but the id and text are kept so that RunUpdate can
        // say which question stood in the way.
        if (answer == Answer::NobodyToAsk) {
            refused = id;
            refusedText = text;
        }
        return answer == Answer::Yes;
    }
    void DeviceClaimed(const std::string&) override {
        if (claimed)
            claimed();
    }

    int refused = 0;
    std::string refusedText;
    std::function<void()> claimed;

private:
    const Options& options_;
    CKvResource& resource_;
    UpdateProgress& progress_;
};

class SearchTurn {
public:
    // True lets the update go on, with the lock or, where none can be made, without it. The lock
    // is tried before the clock is looked at, so at least one attempt is made; further ones follow
    // about every 50 ms until the wait is over.
    bool Take() {
        const auto until = std::chrono::steady_clock::now() + kSearchTurnWait;
        for (;;) {
            platform::DeviceLockAttempt a = platform::try_lock_device(kSearchTurn);
            if (a.result == platform::DeviceLockResult::Locked) {
                lock_ = std::move(a.lock);
                return true;
            }
            // A lock that cannot be made at all does not stop an update.
            if (a.result == platform::DeviceLockResult::Failed)
                return true;
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    void Release() { lock_.reset(); }

private:
    std::unique_ptr<platform::DeviceLock> lock_;
};

std::string FlagNames(std::uint16_t f) {
    // Names come out in table order, separated by spaces: the download and format bits give
    // "download format", and no bit gives an empty string.
    static const std::pair<std::uint16_t, const char*> names[] = {
        {OP_DOWNLOAD, "download"},         {OP_FORMAT_DATA, "format"},   {OP_ERASE_MEDIA, "erase"},
        {OP_INIT_MEDIA, "init"},           {OP_COPY_DATA2, "data2"},     {OP_JANUS_INIT, "janus_init"},
        {OP_DATASTORE_INIT, "datastore_init"}, {OP_HDS, "hds"}};
    std::string s;
    for (auto [bit, name] : names)
        if (f & bit)
            s += (s.empty() ? "" : " ") + std::string(name);
    return s;
}

// The end of one update: the report on standard output, the message on
// standard error.
class Outcome {
public:
    Outcome(const Options& options, CKvResource* resource) : options_(options), resource_(resource) {
        report.Text("command", "update");
    }
    // Here "error" is a number, while FailWith stores a word under the same key. The resource is
    // null in an Outcome made before configuration; those exits use FailWith, which does not need
    // it.
    int Fail(const std::string& what, int code) {
        report.Number("error", code);
        return End(FailureMessage(resource_, what, code), kExitFailed);
    }
    int FailWith(const std::string& message, const std::string& error, int exit = kExitFailed) {
        report.Text("error", error);
        return End(message, exit);
    }
    int Done() {
        report.Flag("ok", true);
        Print();
        return kExitOk;
    }
    Report report;

private:
    int End(const std::string& message, int exit) {
        // The text is made printable for this line only; the report keeps the message as it came
        // and its printers treat it.
        std::cerr << "kvdevice: " << KvPrintableText(message) << "\n";
        report.Flag("ok", false);
        report.Text("message", message);
        Print();
        return exit;
    }
    void Print() {
        if (options_.json) {
            report.PrintJson(std::cout);
            std::cout << "\n";
        } else {
            report.PrintText(std::cout);
        }
        std::cout << std::flush;
    }
    const Options& options_;
    CKvResource* resource_;
};

// A search that was stopped (--timeout, Ctrl+C) before anything was written.
int SearchStopped(Outcome& out, const SearchBound& bound, const Options& options, CKvUpdater& updater) {
    // Called while no flag is set, hence the claim that nothing was written. An interrupt is
    // looked at first, so it wins when the time has run out too.
    const std::string state = "nothing was written to it; kvdevice detect shows the mode it is in now";
    if (bound.Interrupted()) {
        updater.Log("Interrupted (Ctrl+C): the update stopped before anything was written.");
        return out.FailWith("interrupted: the update stopped before anything was written; " + state, "interrupted",
                            kExitInterrupted);
    }
    updater.Log("No player was ready within " + std::to_string(options.timeoutSeconds) +
                " seconds (--timeout): the update stopped.");
    return out.FailWith("no player was ready to update within " + std::to_string(options.timeoutSeconds) +
                            " seconds (--timeout): it did not come back after a reset, or is not plugged in; " +
                            state,
                        "timeout");
}

std::string PlayerLine(const Player& p) {
    // Drive E in updater mode with serial "01 a2" gives "E: updater mode, serial 01a2", indented
    // on a new line.
    return std::string("\n  ") + p.letter + ": " + (p.mode ? "updater" : "hostlink") + " mode" +
           (p.serial.empty() ? "" : ", serial " + CompactSerial(p.serial));
}

}  // namespace

bool IsUpdateCommand(const std::string& name) { return name == "update" || name == "backups" || name == "restore"; }

int RunUpdateCommand(const Options& options) {
    if (options.command == "backups")
        return RunBackups(options);
    if (options.command == "restore")
        return Run(options);
    return options.all ? RunUpdateAll(options) : RunUpdate(options);
}

int RunUpdate(const Options& options) {
    const std::string* folder = options.folder ? &*options.folder : nullptr;
    if (int exit = EnterFolders("update", folder, options.json); exit >= 0)
        return exit;
    // Lives until RunUpdate returns, as log below keeps the bare pointer.
    std::unique_ptr<CKvLogger> file;
    if (options.log) {
        file = std::make_unique<CKvLogger>(*options.log, true);
        if (!file->IsLogging()) {
            Outcome o(options, nullptr);
            return o.FailWith("cannot write the log " + *options.log +
                                  (file->Problem().empty() ? std::string(" (does its folder exist?)")
                                                           : ": " + file->Problem()),
                              "no_log", kExitUsage);
        }
    }
    UpdateLog log(options.verbose, file.get());
    std::string problem;
    std::unique_ptr<ConfiguredUpdater> c = ConfigureUpdater(log, problem);
    if (!c) {
        Outcome o(options, nullptr);
        return o.FailWith(problem, "bad_deployment", kExitUsage);
    }
    CKvUpdater& updater = *c->updater;
    Outcome out(options, c->resource.get());

    // Which player: the one chosen, or the only one plugged in. A player
    // in recovery mode has neither letter nor serial number to choose by.
    std::vector<Player> players = FindPlayers(&updater, {1, 0}, options.serial.has_value());
    // The full list is kept beside the narrowed one, because the players not chosen are hidden
    // further down.
    std::vector<Player> chosen = players;
    if (options.drive)
        std::erase_if(chosen, [&](const Player& p) { return p.letter != *options.drive; });
    // Only the player's serial is converted, so the option has to arrive in CompactSerial's form:
    // lower-case digits without spaces.
    if (options.serial)
        std::erase_if(chosen, [&](const Player& p) { return CompactSerial(p.serial) != *options.serial; });
    if ((options.drive || options.serial) && chosen.empty())
        return out.Fail(std::string("no player ") +
                            (options.drive ? std::string("on drive ") + *options.drive + ":"
                                           : "with serial " + *options.serial) +
                            "; kvdevice list shows the players plugged in",
                        kNotFound);
    const std::size_t inRecovery = platform::boot_devices().recovery_interfaces().size();
    // One player with a drive and one in recovery mode make 2 and stop here. A sum of 0 goes on,
    // and the road's own search decides.
    if (!options.drive && !options.serial && chosen.size() + inRecovery > 1) {
        std::string list;
        for (Player& p : chosen) {
            // The first search read no serials, as --serial is absent on this path.
            ReadSerial(&updater, p);
            list += PlayerLine(p);
            Report& r = out.report.Add("players");
            r.Text("drive", std::string(1, p.letter) + ":");
            if (!p.serial.empty())
                r.Text("serial", CompactSerial(p.serial));
        }
        for (std::size_t i = 0; i < inRecovery; ++i)
            list += "\n  a player in recovery mode (update it when it is the only player plugged in)";
        return out.FailWith("several players are plugged in; choose one with --drive X or --serial S, or update "
                            "them all with --all:" + list,
                            "choose_player", kExitUsage);
    }

    const ProgressStyle style = options.json ? ProgressStyle::Json
                                : platform::is_terminal(platform::StandardStream::Error) ? ProgressStyle::Bar
                                                                                          : ProgressStyle::Lines;
    std::uint8_t firstImage = 0;
    c->config.FindFirstImage(firstImage);
    // The bar goes to standard error and leaves standard output to the report; lines and JSON
    // events share standard output with it.
    UpdateProgress progress(style, *c->resource, &log, style == ProgressStyle::Bar ? std::cerr : std::cout,
                            firstImage);
    updater.SetProgress(&progress);
    CliFace face(options, *c->resource, progress);
    face.formatData = options.formatData;
    face.fullErase = options.eraseMedia;
    face.withoutUnkept = options.dropUnreadable;
    KvUpdateSwitches switches;
    switches.defaultAnswers = options.defaultAnswers;
    switches.eraseMedia = options.eraseMedia;
    KvUpdateRoad road(updater, face, switches);
    if (chosen.size() == 1) {
        Player& p = chosen.front();
        if (p.serial.empty())
            ReadSerial(&updater, p);
        // Ties the road to this player's lock name, which is built from the serial, so the serial
        // has to be read first.
        road.onlyIdentity = PlayerIdentity(p);
        out.report.Text("drive", std::string(1, p.letter) + ":");
        if (!p.serial.empty())
            out.report.Text("serial", CompactSerial(p.serial));
        std::vector<char> others;
        for (const Player& other : players)
            if (other.letter != p.letter)
                others.push_back(other.letter);
        // Hiding the others, rather than showing one letter, lets the chosen player come back
        // under a new letter after a reset.
        HideDrives(others);
    }

    NoteAccessRule(updater);
    if (c->deployed)
        updater.Log(std::string("Deployment values read from ") + kDeploymentFile + ".");
    updater.MtpEnabled();
    SearchTurn turn;
    if (!turn.Take())
        return out.FailWith("another kvdevice update kept the bus's search for 30 minutes; try again", "busy");
    // Made once the turn is held, so time spent waiting for another update does not count against
    // --timeout.
    SearchBound bound(updater, options.timeoutSeconds);
    // Once the road claims its device, the next update may search and the limit on the search
    // ends. The lambda holds references, so turn and bound have to be alive whenever the road
    // calls it.
    face.claimed = [&turn, &bound] {
        turn.Release();
        bound.Disarm();
    };

    std::string started;
    c->resource->LoadString(kStringDownloadStarted, started);
    updater.Log("<kvdevice update>");
    progress.Begin();
    updater.Log(started);
    const int result = road.DoUpdate();
    // Covers a run that ended without claiming a device; after a claim the lock is already gone
    // and this does nothing.
    turn.Release();
    char letter = 0;
    updater.GetDataDriveLetter(letter);
    // Whatever was written, the player starts again from its new firmware.
    if (road.Flags() != 0)
        updater.ChipReset();
    road.ReleaseDevice();
    progress.End();
    // A run that set no flag and returned 0 did nothing, so no closing operation is shown. Code 72
    // lifts the step to the announced total: 40 of 45 ends as 45 of 45.
    if (road.Flags() != 0 || result != 0)
        progress.SetOperation(result == 0 ? 72 : 71, 1);
    progress.Clear();

    // With a player chosen the drive is in the report already; otherwise this names the one the
    // run found.
    if (letter && chosen.empty())
        out.report.Text("drive", std::string(1, letter) + ":");
    out.report.Text("operations", FlagNames(road.Flags()));
    // With ec, a folder that cannot be checked counts as missing instead of throwing.
    std::error_code ec;
    if (!road.KeptFolder().empty() && std::filesystem::exists(road.KeptFolder(), ec))
        out.report.Text("kept_images", road.KeptFolder().string());
    for (const std::string& note : road.Notes())
        out.report.Add("kept").Text("note", note);
    std::string leftOut;
    for (const KvUnkeptFile& f : road.LeftOut()) {
        Report& r = out.report.Add("left_out");
        r.Text("file", f.name);
        r.Text("why", f.why);
        leftOut += "\n  " + KvPrintableName(f.name) + ": " + f.why;
    }
    if (options.log)
        out.report.Text("log", *options.log);
    // Tested ahead of the result, so a stop is named as such whatever DoUpdate returned. Once a
    // flag is set the stop no longer counts and the result speaks.
    if (road.Flags() == 0 && (bound.Interrupted() || bound.TimedOut()))
        return SearchStopped(out, bound, options, updater);
    // 0 means no question was refused. This too comes before the result, so the user learns which
    // option to give.
    if (face.refused)
        return out.FailWith("the update needs an answer to \"" + face.refusedText +
                                "\" and there is no terminal to ask; nothing was written. Give --yes to answer "
                                "yes" + (face.refused == kAskFormatToo ? " (or --default)" : std::string()),
                            "question_refused", kExitUsage);
    // The results with a message of their own have to be tested before the general failure below,
    // which takes every other nonzero value.
    if (result == kDeviceBusy)
        return out.FailWith("busy: another program is using this device; try again when it is done", "busy");
    if (result == kErrLockUnusable)
        return out.FailWith("the player's lock cannot be taken: " + road.Problem() + "; nothing was written",
                            "lock_unusable");
    if (result == kErrUnsafeFolder)
        return out.FailWith("the player's images cannot be kept safely: " + road.Problem() + "; nothing was written",
                            "unsafe_folder");
    if (result == kErrUnreadableFile)
        return out.FailWith("the update stopped before the erase, nothing was erased: these files of the player "
                            "cannot be kept on this PC:" + leftOut +
                                "\nCopy them off the player if you can; --drop-unreadable updates without them "
                                "(they are lost)",
                            "unreadable_files");
    if (result == kOtherPlayer)
        return out.FailWith("the player the search found is not the one chosen; nothing was written to it",
                            "other_player");
    // When there are notes, the message names the folder of the kept images, so the user can find
    // them after the failure.
    if (result != 0)
        return out.Fail(road.Notes().empty() ? "the update failed"
                                             : "the update failed; kept images stay in " + road.KeptFolder().string(),
                        result);
    // A result of 0 without flags is not reported as success, since no operation was done; whether
    // a question was asked picks the message.
    if (road.Flags() == 0)
        return out.FailWith(face.asked.empty() ? "nothing was updated: no player in a mode that takes firmware was "
                                                 "found (see --verbose or --log for the search)"
                                               : "nothing was updated: the question was answered no",
                            "not_updated");
    // Reached only with result 0, at least one flag set and no question refused.
    return out.Done();
}

}  // namespace hvx::kvdevice
