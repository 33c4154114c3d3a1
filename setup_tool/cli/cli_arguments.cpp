/*
 * Turns the argument list into a cli_options or an error text, without touching a device or
 * opening a file. One pass takes the options wherever they stand and gathers the other words; help
 * and version are settled next, and only then are the words read as a command with its arguments.
 * Checks that tie an option to a command come last, because the option may stand before the
 * command. Values with a format of their own go through the parsers of cli_values.
 */
#include "setup_tool/cli/cli_arguments.h"

#include <charconv>

namespace hvx::setup::cli {

// The years 2010 to 2025 and the default of 20 seconds are repeated here as plain text, so they
// must change together with kFirstClockYear, kLastClockYear and cli_options::timeout.
const char* const kUsageText =
    R"(usage: hvxcam [options] COMMAND [ARGS]

Reads and writes the HVX recorder plugged into this PC, through the same
recorder link as HVXCamSetupTool. Without --drive the recorder the setup tool
would serve is read and written: the first one found whose card does not hold
all four marker files (info.dat, schedule.dat, settings.dat, time.dat).

Commands:
  list                      the recorders present: letter, model, firmware,
                            card, and whether it is the served one
  show                      model, firmware, clock (recorder local time),
                            zone offset, daylight flag, settings block
  set-clock [now|TIME]      set the clock to the PC's time (default) or to TIME,
                            "YYYY-MM-DD HH:MM:SS" in the recorder's local time
                            (years 2010 to 2025); the zone offset becomes the
                            PC's standard offset and the daylight flag 0
  write-settings --bytes HEX | --file FILE
                            write the 48-byte settings block (hex, blanks and
                            commas allowed; '#' comments in a file); with
                            settings byte 9 = 5 the schedule is sent after it
  schedule print            the weekly schedule as text (see below)
  schedule load FILE        send the schedule in FILE ("-" reads stdin) with the
                            recorder's settings block; the block's byte 9 must
                            be 5, or give --schedule-mode to set it; input
                            without any schedule line is refused
  schedule clear            send an empty schedule (every slot free), as load

Options:
  --drive X                 the recorder at drive X is served, whatever else is
                            plugged in (with list: only that drive is listed)
  --json                    one JSON document on stdout
  --record FILE             write the traffic with the recorder to FILE
                            (docs/recordings.md)
  --timeout SECONDS         how long to wait for the recorder to be plugged in
                            and to answer (default 20; list never waits)
  -h, --help                this text
  --version                 the program's version

Schedule text: "kind 2" (3-hour slots) or "kind 3" (1-hour slots), then one
line per run of equal slots: DAY START-END FLAGS, e.g.
  Mon 08:00-18:00 record
  Sat 22:00-24:00 record,motion,voice
Days Sun..Sat; whole-slot hours, end exclusive; flags record, voice, motion,
vibration, pir, reserved ("record" alone records always; a trigger without
"record" is kept but the slot does not record). Unlisted slots are free.

Every write is read back; the fresh state is printed. HVX_SIM=FOLDER uses the
virtual recorders of FOLDER instead of the PC's drives.

Exit status: 0 done, 1 failed (no recorder, no card, not served, timeout,
the recorder did not take the write, another program is using the recorder,
HVX_SIM names no folder), 2 bad usage or bad input.
)";

std::string version_text() { return std::string("hvxcam ") + HVX_KIT_VERSION + "\n"; }

namespace {

// `why` must not be empty: parse_arguments tells a refusal by `extra` from a pass by its error
// text.
parsed<cli_options> usage_error(const std::string& why) { return {std::nullopt, why}; }

}  // namespace

// Returns at the first error, so later ones go unreported. An option given twice keeps its last
// value.
parsed<cli_options> parse_arguments(const std::vector<std::string>& args) {
    cli_options o;
    std::vector<std::string> words;  // command and its plain arguments
    std::optional<std::string> bytes_text;
    bool help = false, version = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves `i` onto the next argument, so the loop does not see it a second time. The
        // argument is taken whatever it looks like: "--file --json" names a file called "--json"
        // and does not switch JSON on.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        if (a == "-h" || a == "--help") {
            help = true;
        } else if (a == "--version") {
            version = true;
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--schedule-mode") {
            o.schedule_mode = true;
        } else if (a == "--drive" || a == "--timeout" || a == "--bytes" || a == "--file" || a == "--record") {
            auto v = value();
            if (!v)
                return usage_error(a + " needs a value");
            if (a == "--drive") {
                auto letter = parse_drive_letter(*v);
                if (!letter)
                    return usage_error(letter.error);
                o.drive = *letter.value;
            } else if (a == "--timeout") {
                double seconds = 0;
                // The number must use up the whole text, so "5s" is refused. Writing the test as
                // !(seconds > 0) also refuses NaN, and the upper limit is one day. "1.5" becomes
                // 1500 ms.
                auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), seconds);
                if (ec != std::errc() || end != v->data() + v->size() || !(seconds > 0) || seconds > 86400)
                    return usage_error("--timeout takes a number of seconds above 0, not '" + *v + "'");
                o.timeout = std::chrono::milliseconds(std::int64_t(seconds * 1000));
            } else if (a == "--record") {
                o.record = *v;
            } else if (a == "--bytes") {
                bytes_text = *v;
            } else {
                o.block_file = *v;
            }
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            return usage_error("unknown option '" + a + "'");
        } else {
            // A lone "-" also lands here as a plain word, which schedule load takes for stdin.
            words.push_back(a);
        }
    }

    // Help wins over version, and both win over a missing or unknown command. A bad option has
    // already been returned as an error by now, even next to --help.
    if (version && !help) {
        o.command = command_kind::version;
        return {o, {}};
    }
    // The word "help" counts only in first place, and the words after it are not looked at.
    if (help || (!words.empty() && words[0] == "help")) {
        o.command = command_kind::help;
        return {o, {}};
    }
    if (words.empty())
        return usage_error("no command given");

    const std::string& cmd = words[0];
    // `allowed` counts the command word too, so extra(1) permits no arguments at all. When nothing
    // is left over it returns a result with an empty error text, which callers read as the sign to
    // go on.
    auto extra = [&](std::size_t allowed) {
        return words.size() > allowed ? usage_error("unexpected argument '" + words[allowed] + "'")
                                      : parsed<cli_options>{};
    };
    if (cmd == "list" || cmd == "show") {
        o.command = cmd == "list" ? command_kind::list : command_kind::show;
        if (auto e = extra(1); !e.error.empty())
            return e;
    } else if (cmd == "set-clock") {
        o.command = command_kind::set_clock;
        if (words.size() == 1 || (words.size() == 2 && words[1] == "now"))
            ;  // the PC's time
        else {
            // The time may come as one quoted word or as date and time apart.
            std::string text = words[1];
            if (words.size() == 3)
                text += " " + words[2];
            else if (words.size() > 3)
                return usage_error("unexpected argument '" + words[3] + "'");
            auto t = parse_calendar_time(text);
            if (!t)
                return usage_error(t.error);
            // The limit applies to the year as typed, in the recorder's local time, before the
            // zone offset is taken off to get UTC.
            int year = calendar_year(*t.value);
            if (year < kFirstClockYear || year > kLastClockYear)
                return usage_error("the recorder's clock takes dates from " + std::to_string(kFirstClockYear) +
                                   " to " + std::to_string(kLastClockYear) + ", not " + std::to_string(year));
            o.local_time = *t.value;
        }
    } else if (cmd == "write-settings") {
        o.command = command_kind::write_settings;
        if (auto e = extra(1); !e.error.empty())
            return e;
        // The two sides are equal when both sources are given and when both are missing, so
        // exactly one is let through. An empty --file value counts as missing.
        if (bytes_text.has_value() == !o.block_file.empty())
            return usage_error("write-settings takes either --bytes HEX or --file FILE");
        if (bytes_text) {
            // Inline bytes are checked at once, while a file is only named here and is read when
            // the command runs.
            auto block = parse_settings_hex(*bytes_text);
            if (!block)
                return usage_error("--bytes: " + block.error);
            o.block = *block.value;
        }
    } else if (cmd == "schedule") {
        if (words.size() >= 2 && words[1] == "print") {
            o.command = command_kind::schedule_print;
            if (auto e = extra(2); !e.error.empty())
                return e;
        } else if (words.size() >= 2 && words[1] == "load") {
            o.command = command_kind::schedule_load;
            // `extra` only refuses surplus words, so the missing file name needs its own test
            // before words[2] is read.
            if (words.size() < 3)
                return usage_error("schedule load needs a FILE (\"-\" for stdin)");
            if (auto e = extra(3); !e.error.empty())
                return e;
            o.schedule_file = words[2];
        } else if (words.size() >= 2 && words[1] == "clear") {
            o.command = command_kind::schedule_clear;
            if (auto e = extra(2); !e.error.empty())
                return e;
        } else {
            return usage_error("schedule takes \"print\", \"load FILE\" or \"clear\"");
        }
    } else {
        return usage_error("unknown command '" + cmd + "'");
    }

    // Without this test the two options would be dropped silently by the other commands.
    if ((bytes_text || !o.block_file.empty()) && o.command != command_kind::write_settings)
        return usage_error("--bytes and --file belong to write-settings");
    // Only load and clear send a settings block along with a schedule, so only they have a byte 9
    // to change.
    if (o.schedule_mode && o.command != command_kind::schedule_load && o.command != command_kind::schedule_clear)
        return usage_error("--schedule-mode belongs to schedule load and schedule clear");
    return {o, {}};
}

}  // namespace hvx::setup::cli
