/*
 * Carries out one hvxcam command, from the arguments to the exit status. hvxcam_main answers bad
 * usage, help and version by itself, then reports problems of the environment and passes the rest
 * to a command_run, which owns the link to the recorder. Commands that need a recorder first
 * connect and check it; those that write also lock it, send through the bridge, wait until the
 * recorder has been read again and compare that state with what was sent. Results go to `out` and
 * complaints to `err`, which keeps the JSON on stdout free of messages.
 */
#include "setup_tool/cli/hvxcam_commands.h"

#include "setup_tool/cli/link_session.h"
#include "setup_tool/cli/schedule_text.h"
#include "setup_tool/cli/state_report.h"
#include "platform/device_lock.h"
#include "platform/recording/recording_session.h"
#include "setup_tool/link/drive_registry.h"
#include "setup_tool/link/dvr_interface.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace hvx::setup::cli {

namespace {

// The texts of the main window's message boxes the bridge may ask for here.
constexpr const char* kRenameFailedText =
    "The files beyond year 2026 cannot be renamed.\nPlease rename, backup or delete manually.";
// Used for a block that write_settings refuses before connecting, and for the box the bridge asks
// for when it refuses one itself.
constexpr const char* kChooseProfileText = "Please choose one profile before sync settings.";
// Starts in lower case because connect() puts the recorder's drive in front of it.
constexpr const char* kReadFailedText =
    "could not be read (a page of the recorder did not come back), so nothing is shown. "
    "Check the cable and the card, then run the command again";

// A running recorder clock may have moved on by the time it is read back.
constexpr std::int64_t kClockSlackSeconds = 5;

// Serves both moments when another program can be met: when lock_served asks for the lock, and
// when the link reports busy after a send.
std::string busy_text(char letter) {
    return std::string("busy: another program is using this device (the recorder at ") + letter +
           ":), so nothing was written; try again when it is done";
}

std::int64_t seconds_since_1970(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// Runs one command over one link session. It keeps references to the options, the platform and
// both streams, so these must outlive it. Its steps return an exit status, and EXIT_DONE is zero,
// so `if (int status = step()) return status;` stops at the first failure and hands its status on.
class command_run {
public:
    // Drive 0 means that no --drive was given, which leaves the choice of the recorder to the
    // link.
    command_run(const cli_options& o, platform::Platform& platform, std::ostream& out, std::ostream& err)
        : o_(o), platform_(platform), out_(out), err_(err), link_(platform, o.drive.value_or(0)) {}

    int run() {
        switch (o_.command) {
        case command_kind::list: return list();
        case command_kind::show: return show();
        case command_kind::set_clock: return set_clock();
        case command_kind::write_settings: return write_settings();
        case command_kind::schedule_print: return schedule_print();
        case command_kind::schedule_load: return schedule_load();
        // An empty text stands for a schedule with every slot free. Calling send_schedule directly
        // goes past schedule_load, which refuses such input.
        case command_kind::schedule_clear: return send_schedule("", "schedule clear");
        // hvxcam_main answers both of these before a command_run exists. They are listed so that
        // the switch names each command.
        case command_kind::help:
        case command_kind::version: break;
        }
        out_ << kUsageText;
        return EXIT_DONE;
    }

private:
    // Worked out anew for each wait, so --timeout limits the scan and the reading back separately,
    // not the command as a whole.
    deadline from_now() const { return std::chrono::steady_clock::now() + o_.timeout; }

    // Returns the status so that a caller can print and leave in one statement. Callers that only
    // report, such as report_boxes, drop the result.
    int fail(const std::string& why, int status = EXIT_FAILED) {
        err_ << "hvxcam: " << why << "\n";
        return status;
    }

    // Commands that need a recorder wait up to --timeout for one to be plugged in.
    bool scan(bool wait_for_recorder) {
        if (link_.scan(from_now(), wait_for_recorder))
            return true;
        fail("timed out waiting for the recorder link");
        return false;
    }

    // Scans and checks that the served recorder (the one --drive names, if
    // given) is there, with its card, and could be read. EXIT_DONE when it is.
    int connect() {
        if (!scan(true))
            return EXIT_FAILED;
        const drive_registry& registry = link_.recorder().registry();
        char served = link_.served();
        // With --drive, a letter without a recorder and a recorder that is present but not served
        // get different messages. The served letter alone could not tell them apart, so the
        // registry is asked first.
        if (o_.drive) {
            char wanted = *o_.drive;
            auto state = registry.state_of(wanted);
            if (!state)
                return fail(std::string("no recorder at drive ") + wanted + ":");
            if (served != wanted)
                return fail(std::string("the recorder at ") + wanted +
                            ": is not served: its card holds all four marker files "
                            "(info.dat, schedule.dat, settings.dat, time.dat)");
        }
        // Nothing served means either that there is no recorder or that each one found holds all
        // four marker files; the count decides which message fits.
        if (!served) {
            if (registry.count_with_state(FILES_ALL_PRESENT) > 0)
                return fail("no recorder to serve: every recorder found holds all four marker files on its card");
            return fail(no_recorder_text());
        }
        // Asked before the read result, so that a missing card is reported as such and not as a
        // failed read.
        if (!link_.served_has_card())
            return fail(std::string("the recorder at ") + served + ": has no memory card");
        if (link_.served_read_failed())
            return fail(std::string("the recorder at ") + served + ": " + kReadFailedText);
        return EXIT_DONE;
    }

    // Commands that write hold the recorder's device lock from before their
    // first change (set-clock's renames included) to their end.
    int lock_served() {
        // Needs a served letter, so connect() must have succeeded before.
        const char letter = link_.served();
        platform::DeviceLockAttempt attempt = platform::try_lock_device(recorder_lock_identity(letter));
        if (attempt.result == platform::DeviceLockResult::Busy)
            return fail(busy_text(letter));
        if (attempt.result != platform::DeviceLockResult::Locked)
            return fail(std::string("the recorder at ") + letter + ": cannot be locked for writing, so nothing was "
                        "written: " + attempt.detail);
        // `attempt` ends with this method, so the lock is handed to the recorder module to be held
        // while the command goes on writing.
        link_.recorder().keep_write_lock(letter, std::move(attempt.lock));
        return EXIT_DONE;
    }

    // connect(), then the lock for a command that writes.
    int connect_to_write() {
        if (int status = connect())
            return status;
        return lock_served();
    }

    // A recorder that cannot be reached (a node this user may not open, a
    // device file that cannot be read) is not simply "none found".
    std::string no_recorder_text() const {
        return o_.environment_warnings.empty() ? "no recorder found"
                                               : "no recorder found; see the warning above about a device "
                                                 "that cannot be reached";
    }

    recorder_snapshot snapshot() { return take_snapshot(link_.model(), link_.served(), link_.last_record()); }

    void print_state(const recorder_snapshot& s) { out_ << (o_.json ? state_json(s) + "\n" : state_text(s)); }

    // Waits for the state the recorder module reads after a write.
    int wait_for_fresh_state(int records) {
        // `records` is the number of state reads to wait for. The outcome is kept in a member
        // because the exit status alone does not tell send_and_check whether part of a schedule
        // may have been written.
        last_outcome_ = link_.wait_for_states(records, from_now());
        switch (last_outcome_) {
        case link_outcome::ok:
            return EXIT_DONE;
        case link_outcome::no_card:
            return fail(std::string("the recorder at ") + link_.served() +
                        ": stopped answering (card removed or recorder unplugged); the write may not have taken");
        case link_outcome::gone:
            return fail(std::string("the recorder at ") + link_.served() + ": was unplugged");
        // This outcome, busy and lock_failed promise that nothing was written. The other failures
        // make no such promise, and send_and_check relies on that split for its hint about a
        // partly written schedule.
        case link_outcome::write_refused:
            return fail(std::string("the recorder at ") + link_.served() +
                        ": cannot be written: this user may only read its device, so nothing was written. "
                        "On Linux, install the udev rule 70-hvx-devices.rules (package hvx-cam-udev, see "
                        "docs/install.md), unplug the recorder and plug it in again (or run `udevadm trigger` "
                        "as root), then run the command again");
        case link_outcome::busy:
            return fail(busy_text(link_.served()));
        case link_outcome::lock_failed:
            return fail(std::string("the recorder at ") + link_.served() +
                        ": cannot be locked for writing, so nothing was written");
        case link_outcome::write_not_taken:
            return fail(std::string("the recorder at ") + link_.served() +
                        ": did not take the write, so it is not saved. Unplug the recorder, plug it in again "
                        "and run the command again");
        case link_outcome::read_failed:
            return fail(std::string("the recorder at ") + link_.served() +
                        ": could not be read back after the write, so it is not known whether the write took. "
                        "Check the cable and the card, then run the command again");
        // The message stands after the switch, so that the method returns a status on every path.
        case link_outcome::timeout:
            break;
        }
        return fail("timed out waiting for the recorder to be read back after the write");
    }

    // Reports the message boxes the bridge asked for; true when there were any.
    bool report_boxes() {
        // There is no window here, so each box the bridge asked for becomes a message on `err`.
        // Failed renames are only counted in the loop, so that many of them give one text with
        // their number, such as "(3 entries in E:\HVX\)".
        bool any = false;
        int renames = 0;
        for (int box : link_.take_message_boxes()) {
            any = true;
            if (box == BOX_RENAME_FAILED)
                ++renames;
            else if (box == BOX_CHOOSE_PROFILE)
                fail(std::string("a settings block of all 0xFF is never sent: \"") + kChooseProfileText + "\"");
            else
                fail("the recorder link asked to show message box " + std::to_string(box));
        }
        if (renames)
            fail(std::string(kRenameFailedText) + "\n(" + std::to_string(renames) + " entr" +
                 (renames == 1 ? "y" : "ies") + " in " + link_.served() + ":\\HVX\\)");
        return any;
    }

    int list() {
        // With false the scan does not wait for a recorder to be plugged in. Finding none is a
        // valid answer here: the command still ends with EXIT_DONE, and JSON output gets a listing
        // with no rows.
        if (!scan(false))
            return EXIT_FAILED;
        std::vector<recorder_listing> rows;
        char served = link_.served();
        for (char letter : link_.recorder().registry().letters()) {
            if (o_.drive && letter != *o_.drive)
                continue;
            recorder_listing row;
            row.letter = letter;
            row.served = letter == served;
            row.marker_files = link_.recorder().registry().state_of(letter) == FILES_ALL_PRESENT;
            // Both workers are idle now, so the card test may run here.
            row.card = row.served ? link_.served_has_card() : link_.recorder().has_card(letter);
            // The snapshot describes the served recorder, so the other rows get no model or
            // firmware. Neither does a served one without a card or with a failed read, as there
            // is no state to show.
            if (row.served && row.card && !link_.served_read_failed()) {
                recorder_snapshot s = snapshot();
                row.model = s.model;
                row.firmware = s.firmware;
            }
            rows.push_back(row);
        }
        if (o_.json)
            out_ << listing_json(rows) << "\n";
        else if (rows.empty())
            fail(no_recorder_text());
        else
            out_ << listing_text(rows);
        return EXIT_DONE;
    }

    int show() {
        if (int status = connect())
            return status;
        print_state(snapshot());
        return EXIT_DONE;
    }

    int set_clock() {
        if (int status = connect_to_write())
            return status;
        // The bias counts minutes from local time to UTC, the opposite direction of the zone
        // offset, hence the minus sign: a bias of -60 gives 3600, one hour ahead of UTC.
        std::int32_t zone = -60 * platform_.time_zone_bias_minutes();
        // Stays empty when the PC's time is wanted. With a zone of 3600, a typed 12:00:00 is sent
        // as 11:00:00 UTC.
        std::optional<std::int64_t> utc;
        if (o_.local_time)
            utc = *o_.local_time - zone;  // the time given is what the recorder will show
        // Taken just before the send, with `after` taken once the recorder has been read back. The
        // bridge picks the PC's time itself, so the clock is checked against this span and not
        // against one value.
        std::int64_t before = seconds_since_1970(platform_.now());
        link_.bridge().set_clock(utc);
        // A failed rename does not stop the command: the clock is still read back and checked, and
        // only the final status becomes EXIT_FAILED. In text mode the renames that worked are
        // printed before the wait, so they are known even if the wait fails.
        bool rename_failed = report_boxes();
        const auto& renames = link_.bridge().last_renames();
        std::string folder = std::string(1, link_.served()) + ":\\HVX\\";
        if (!o_.json)
            for (const recording_rename& r : renames)
                out_ << "renamed " << folder << r.from << " to " << r.to << "\n";
        if (int status = wait_for_fresh_state(1))
            return status;
        std::int64_t after = seconds_since_1970(platform_.now());

        recorder_snapshot s = snapshot();
        if (o_.json) {
            // Adding to the text works only while state_json ends in its closing brace and has at
            // least one member before it, since a comma follows directly.
            std::string json = state_json(s);
            json.pop_back();  // the closing brace: the renames go inside
            json += ",\"renamed\":[";
            for (std::size_t i = 0; i < renames.size(); ++i)
                json += std::string(i ? "," : "") + "{\"from\":" + json_string(folder + renames[i].from) +
                        ",\"to\":" + json_string(folder + renames[i].to) + "}";
            out_ << json << "]}\n";
        } else {
            print_state(s);
        }
        // A given time is both bounds, and the PC's time uses the instants around the send. With
        // the slack, a given time of 1000 accepts 995 to 1005. Zone offset and daylight flag have
        // to match exactly.
        std::int64_t low = utc ? *utc : before, high = utc ? *utc : after;
        if (s.clock < low - kClockSlackSeconds || s.clock > high + kClockSlackSeconds || s.zone_offset != zone ||
            s.daylight != 0)
            return fail("the recorder did not take the clock: it reads back " + format_calendar_time(s.clock) +
                        " UTC, zone offset " + std::to_string(s.zone_offset) + ", daylight " +
                        std::to_string(s.daylight));
        return rename_failed ? EXIT_FAILED : EXIT_DONE;
    }

    // Sends the block (and, with byte 9 = 5, the schedule) and checks what the
    // recorder reads back. `sent_schedule` is the schedule expected back.
    int send_and_check(const settings_bytes& block) {
        std::unique_ptr<scheduler_model> sent_schedule;
        {
            // The schedule is cloned under the model's lock before the send, because the read
            // after the write refreshes the model and the sent version would be gone. The clone
            // exists only with byte 9 = 5; a null pointer marks a send without a schedule in the
            // steps below.
            std::lock_guard guard(link_.model().lock);
            if (block[9] == 5 && link_.model().schedule)
                sent_schedule = link_.model().schedule->clone();
        }
        link_.bridge().send_settings(block);
        if (report_boxes())
            return EXIT_FAILED;  // refused: nothing was sent
        // A send with the schedule ends in two reads: after the block and after chunk 0.
        if (int status = wait_for_fresh_state(sent_schedule ? 2 : 1)) {
            // The chunks are written one by one: some days may be new, others old.
            if (sent_schedule && last_outcome_ != link_outcome::write_refused && last_outcome_ != link_outcome::busy &&
                last_outcome_ != link_outcome::lock_failed)
                fail("the schedule may be partly written (some days new, some old). Running the same command "
                     "again completes it");
            return status;
        }

        recorder_snapshot s = snapshot();
        // Printed before the comparisons, so that the user sees what the recorder now holds even
        // when the command then fails.
        print_state(s);
        if (s.settings != block)
            return fail("the recorder did not take the settings block: it reads back " +
                        to_hex(s.settings.data(), s.settings.size()));
        // Block and schedule are written separately, so a matching block proves nothing about the
        // schedule. One that is missing from the fresh state counts as not taken.
        if (sent_schedule && (!s.schedule || s.schedule->slots != sent_schedule->slots))
            return fail("the recorder did not take the schedule: it reads back differently");
        return EXIT_DONE;
    }

    int write_settings() {
        settings_bytes block{};
        // parse_arguments has made sure that exactly one of the two sources is there. The input is
        // read and checked before connecting, so bad input ends in EXIT_USAGE even with no
        // recorder plugged in.
        if (o_.block) {
            block = *o_.block;
        } else {
            std::string text;
            if (!read_input(o_.block_file, text))
                return EXIT_USAGE;
            auto parsed_block = parse_settings_hex(text);
            if (!parsed_block)
                return fail(o_.block_file + ": " + parsed_block.error, EXIT_USAGE);
            block = *parsed_block.value;
        }
        // Refused here as bad input, with EXIT_USAGE and before a recorder is locked. If the
        // bridge had to refuse it, the command would end in EXIT_FAILED.
        if (std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0xFF; }))
            return fail(std::string("a settings block of all 0xFF is never sent: \"") + kChooseProfileText + "\"",
                        EXIT_USAGE);
        if (int status = connect_to_write())
            return status;
        return send_and_check(block);
    }

    int schedule_print() {
        if (int status = connect())
            return status;
        recorder_snapshot s = snapshot();
        // connect() has already ruled out a missing card and a failed read, so a snapshot without
        // a schedule means that the recorder keeps none.
        if (!s.schedule)
            return fail(std::string("the recorder at ") + s.letter + ": (" + s.model +
                        ") keeps no weekly schedule");
        out_ << (o_.json ? format_schedule_json(*s.schedule) + "\n" : format_schedule_text(*s.schedule));
        return EXIT_DONE;
    }

    int schedule_load() {
        std::string text;
        if (!read_input(o_.schedule_file, text))
            return EXIT_USAGE;
        // An empty file would otherwise count as a schedule with every slot free and replace the
        // one on the recorder.
        if (schedule_text_is_empty(text))
            return fail(o_.schedule_file + ": no schedule given (the input is empty); nothing is sent. "
                        "To free every slot, use 'hvxcam schedule clear'",
                        EXIT_USAGE);
        return send_schedule(text, o_.schedule_file);
    }

    // Sends the schedule `text` (from `source`) with the recorder's settings block.
    int send_schedule(const std::string& text, const std::string& source) {
        if (int status = connect_to_write())
            return status;

        // The recorder's state is needed before the text can be parsed, since it decides the kind
        // and the triggers. A mistake in the text is therefore found only after connecting and
        // locking, but still before anything is sent.
        recorder_snapshot current = snapshot();
        if (!current.schedule)
            return fail(std::string("the recorder at ") + current.letter + ": (" + current.model +
                        ") keeps no weekly schedule");
        const scheduler_slot& offered = current.schedule->offered_triggers;
        // The slot length depends on the kind, three hours for 2 and one hour for 3, so the
        // recorder's own kind is passed. The model's name goes along only when the recorder does
        // not offer pir.
        auto loaded = parse_schedule_text(text, current.schedule->kind, offered.pir ? "" : current.model);
        if (!loaded.model)
            return fail(source + ": " + loaded.error, EXIT_USAGE);
        // The schedule text does not say which triggers the recorder offers, so they are carried
        // over from its present schedule.
        loaded.model->offered_triggers = offered;

        settings_bytes block = current.settings;
        // The block goes back to the recorder with the schedule, so sending one that reads as all
        // zeros would put zeros over its settings. Byte 9 alone cannot stop this, because
        // --schedule-mode replaces it.
        if (std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0; }))
            return fail("the recorder's settings block reads as all zeros; it is not sent back");
        if (block[9] != 5) {
            // Byte 9 is itself one of the recorder's settings, so it is changed only when the user
            // asks for it.
            if (!o_.schedule_mode)
                return fail("the schedule is only sent with a settings block whose byte 9 is 5; this recorder's "
                            "byte 9 is " + std::to_string(block[9]) +
                            ". Give --schedule-mode to send its block with byte 9 = 5");
            // Only this copy changes. send_and_check sends it and, finding 5 there, expects the
            // schedule back as well.
            block[9] = 5;
        }
        {
            // As the schedule dialog does on OK: the edited copy goes into the link's model.
            std::lock_guard guard(link_.model().lock);
            // The model's lock was free since the snapshot, so the schedule is looked up again. If
            // it is gone or does not accept the new slots, the command ends before any send.
            if (!link_.model().schedule || !link_.model().schedule->assign_from(*loaded.model))
                return fail("the recorder's schedule changed while loading");
        }
        // The guard's scope has closed by now, which matters because send_and_check takes the same
        // lock.
        int status = send_and_check(block);
        // EXIT_DONE means that send_and_check found the schedule in the fresh state, so there is
        // one to print. With --json the state is already on `out`, and a second text would break
        // the single document.
        if (status == EXIT_DONE && !o_.json)
            out_ << format_schedule_text(*snapshot().schedule);
        return status;
    }

    // A file's text, or stdin for "-".
    bool read_input(const std::string& name, std::string& text) {
        // Prints the reason itself when it returns false, so callers only pass on EXIT_USAGE.
        // `text` is set only on success.
        std::ostringstream buffer;
        if (name == "-") {
            buffer << std::cin.rdbuf();
        } else {
            std::error_code ec;
            // On some systems a folder opens like a file and fails only when read, so it is
            // refused by name first. With `ec` the test does not throw; a path that cannot be
            // examined goes on to the open below, which reports it.
            if (std::filesystem::is_directory(name, ec)) {
                fail("cannot read " + name + ": it is a folder, not a file");
                return false;
            }
            // Cleared because a failed open need not set errno, and a value left from an earlier
            // call would give a wrong reason.
            errno = 0;
            std::ifstream in(name, std::ios::binary);
            if (!in) {
                fail("cannot read " + name + ": " + (errno ? std::strerror(errno) : "it cannot be opened"));
                return false;
            }
            buffer << in.rdbuf();
            if (in.bad()) {
                fail("cannot read " + name + ": the read failed");
                return false;
            }
        }
        // An empty input counts as read and gives an empty text; the callers decide whether that
        // is acceptable.
        text = buffer.str();
        return true;
    }

    const cli_options& o_;
    platform::Platform& platform_;
    std::ostream& out_;
    std::ostream& err_;
    link_session link_;
    link_outcome last_outcome_ = link_outcome::ok;
};

}  // namespace

// Help needs no recorder, so it is answered before a command_run, and with it a link session, is
// made.
int run_command(const cli_options& options, platform::Platform& platform, std::ostream& out, std::ostream& err) {
    if (options.command == command_kind::help) {
        out << kUsageText;
        return EXIT_DONE;
    }
    return command_run(options, platform, out, err).run();
}

int hvxcam_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    auto options = parse_arguments(args);
    if (!options) {
        err << "hvxcam: " << options.error << "\nTry 'hvxcam --help'.\n";
        return EXIT_USAGE;
    }
    // Help and version without starting any platform backend.
    if (options.value->command == command_kind::help) {
        out << kUsageText;
        return EXIT_DONE;
    }
    if (options.value->command == command_kind::version) {
        out << version_text();
        return EXIT_DONE;
    }
    // Done before the platform is used below, so that the recording is in place when the traffic
    // with the recorder begins.
    if (options.value->record)
        platform::record_to(*options.value->record);
    const platform::EnvironmentProblems env = platform::environment_problems();
    // Warnings do not stop the command, only `env.error` does. They are printed first so that they
    // are seen in both cases, and kept in the options so that a later "no recorder found" can
    // refer to them.
    for (const std::string& warning : env.warnings)
        err << "hvxcam: warning: " << warning << "\n";
    if (!env.error.empty()) {
        err << "hvxcam: " << env.error << "\n";
        return EXIT_FAILED;
    }
    options.value->environment_warnings = env.warnings;
    return run_command(*options.value, platform::current(), out, err);
}

}  // namespace hvx::setup::cli
