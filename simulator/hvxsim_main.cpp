// hvxsim: create, plug, unplug, list, show and change virtual devices in a folder.

#include "simulator/card_contents.h"
#include "simulator/player_faults.h"
#include "simulator/player_modes.h"
#include "simulator/player_report.h"
#include "simulator/recorder_models.h"
#include "simulator/recorder_report.h"
#include "simulator/replay/replay_command.h"
#include "simulator/replay/replay_setup.h"
#include "simulator/sim_folder.h"
#include "simulator/value_text.h"
#include "simulator/virtual_player.h"
#include "simulator/virtual_recorder.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

// The build passes the kit's version; a build without it still says so.
#ifndef HVX_KIT_VERSION
#define HVX_KIT_VERSION "(version unknown)"
#endif

namespace {

using hvx::sim::SimFolder;

// Printed for --help, with the replay commands appended, so the text has to end in a newline. The
// flags it names are matched elsewhere, in the tables below and in create and take_counts. Nothing
// ties the two together: a new flag or a changed default needs an edit in both places.
const char* kUsage =
    "usage: hvxsim [--dir FOLDER] COMMAND [ARGS]\n"
    "       hvxsim --help | --version\n"
    "\n"
    "FOLDER defaults to $HVX_SIM. Commands:\n"
    "  create NAME [options]   make a virtual device (plugged in unless --unplugged)\n"
    "      --kind recorder|disk|player   device kind (default recorder)\n"
    "      --model ID                model identifier, up to 15 bytes (default R42); known models:\n"
    "                                R41 R42 HVX21 RVT71 KD-6530 R45 RWN22 KD-6710 HVX23\n"
    "      --firmware TEXT           firmware version text, up to 15 bytes (default 1.0.0)\n"
    "      --firmware-length N       report N (0-255) as the firmware length byte instead\n"
    "      --clock TIME              recorder clock: seconds since 1970, \"now\", or a UTC date\n"
    "                                \"YYYY-MM-DD HH:MM:SS\" (default 2024-01-01 00:00:00)\n"
    "      --zone OFFSET             zone offset: seconds east of UTC or +HH:MM/-HH:MM (default 0)\n"
    "      --daylight N              daylight flag (default 0)\n"
    "      --markers                 put info.dat, schedule.dat, settings.dat, time.dat on the card\n"
    "      --recordings              put an HVX folder with sample recordings on the card\n"
    "      --letter L                drive letter (default: first free from D)\n"
    "      --type removable|fixed|cdrom   drive type (default removable)\n"
    "      --vendor TEXT --product TEXT --revision TEXT   INQUIRY identity\n"
    "      --pad zero|space          padding of the vendor field (default zero; players space)\n"
    "      --card-mb N               card size in MiB (default 7680)\n"
    "      --no-card                 card taken out (its files are kept for insert-card)\n"
    "      --unplugged               create without plugging in\n"
    "    player options (--kind player):\n"
    "      --mode MODE               hostlink, updater, mtp, recovery or hid (default hostlink):\n"
    "                                its normal firmware as a disk or over MTP, the updater\n"
    "                                firmware, or its boot ROM waiting for a download; it sets\n"
    "                                the INQUIRY identity and the USB ids unless they are given\n"
    "      --rom recovery|hid        what its boot ROM shows after a reset (default recovery)\n"
    "      --hid-report-length N     the HID ROM's output report length (default 65)\n"
    "      --return-delay MS         how long a mode change keeps it off the bus (default 200)\n"
    "      --media-size SIZE         media size: bytes, or 512M, 1G, 32G... (default 1G)\n"
    "      --sector-size 512|2048    bytes per sector of every drive (default 512)\n"
    "      --limited                 old firmware with the limited command set (protocol 2)\n"
    "      --protocol MAJOR[.MINOR]  protocol version (default 4.0)\n"
    "      --chip-id HEX --rom-revision HEX --serial HEXBYTES --media-type N\n"
    "      --usb-vid HEX --usb-pid HEX   USB identity (default 2A7B:A010; updater mode 2A7B:A011)\n"
    "      --blank                   erased media: no allocation table, not initialised\n"
    "  set NAME KEY=VALUE...       change a recorder's or a player's state; keys as in its state\n"
    "                              file. Recorder: model firmware firmware_length clock zone_offset\n"
    "                                daylight schedule_chunks settings chunk0 chunk1 chunk2 (hex)\n"
    "                              Player: protocol chip_id rom_revision serial external_ram_mb\n"
    "                                virtual_ram_mb media_type media_initialized nand_chip_selects\n"
    "                                nand_maker nand_id nand_page_size janus_initialized\n"
    "                                data_stores last_reset driveN driveN_product driveN_component\n"
    "      --fail-at N             player: the Nth command from now answers CHECK CONDITION\n"
    "                                with a medium error (0 takes the fault back)\n"
    "      --unplug-at N           player: it leaves the bus at the Nth command from now, its\n"
    "                                media kept (plug brings it back; 0 takes the fault back)\n"
    "      --fail-at-command KIND[:N], --unplug-at-command KIND[:N]\n"
    "                              the same at the Nth command of one kind (default the first):\n"
    "                                an operation code (2a) or a vendor command ('c1 23'; c1 is\n"
    "                                every changing one)\n"
    "      --command-log 1|0       player: 1 logs each command it receives to NAME.d/commands.log\n"
    "  plug NAME | unplug NAME     plug in or pull out\n"
    "  insert-card NAME | remove-card NAME\n"
    "  remove NAME                 delete the device and its files\n"
    "  list                        one line per device\n"
    "  show NAME                   description, card, INQUIRY answer, and a recorder's pages,\n"
    "                              clock and settings block, or a player's chip, media,\n"
    "                              allocation table and drive contents\n"
    "  export-drive NAME N FILE    write drive number N of a player, raw, to FILE\n"
    "  import-drive NAME N FILE    write FILE into drive number N of a player, from its start\n";

// The usage text with the replay commands after the others.
std::string usage_text() { return std::string(kUsage) + hvx::sim::replay::kReplayUsage; }

// Exit code 1 means the command line was understood but the work failed, such as a device that was
// not found or a file that could not be written. usage_error gives 2, so a script can tell the
// cases apart. Callers hand the result on as the program's exit code.
int fail(const std::string& message) {
    std::cerr << "hvxsim: " << message << "\n";
    return 1;
}

// What is wrong, then where to read more: the usage text is for --help.
int usage_error(const std::string& message) {
    std::cerr << "hvxsim: " << message << "\nTry 'hvxsim --help'.\n";
    return 2;
}

// Flags whose value goes into the recorder's state, by state key.
const std::map<std::string, std::string> kStateFlags = {
    {"--model", "model"},       {"--firmware", "firmware"}, {"--firmware-length", "firmware_length"},
    {"--clock", "clock"},       {"--zone", "zone_offset"},  {"--daylight", "daylight"},
};
// Flags whose value goes into the device description, by description key.
const std::map<std::string, std::string> kDescriptionFlags = {
    {"--kind", "kind"},         {"--letter", "letter"},   {"--type", "drive_type"},   {"--vendor", "vendor"},
    {"--product", "product"},   {"--revision", "revision"}, {"--pad", "vendor_padding"}, {"--card-mb", "card_mb"},
    {"--mode", "mode"},         {"--usb-vid", "usb_vid"}, {"--usb-pid", "usb_pid"},
    {"--rom", "rom"},           {"--hid-report-length", "hid_report_length"}, {"--return-delay", "return_delay_ms"},
};
// Flags whose value goes into a player's state, by state key.
const std::map<std::string, std::string> kPlayerFlags = {
    {"--media-size", "media_size"}, {"--sector-size", "sector_size"},   {"--protocol", "protocol"},
    {"--chip-id", "chip_id"},       {"--rom-revision", "rom_revision"}, {"--serial", "serial"},
    {"--media-type", "media_type"},
};
// create checks this list with has_flag before it goes through the options one by one. The
// --limited branch there depends on that order: it uses options.player without a test, and the
// flag gets that far only when --kind player has filled it in.
const char* const kPlayerOnly[] = {"--mode", "--usb-vid", "--usb-pid", "--limited", "--blank", "--rom",
                                   "--hid-report-length", "--return-delay"};
// Refused for a player, whose media is an image file and not a card folder. A disk may have
// --card-mb and --no-card; --markers and --recordings are turned down for it later in create, once
// the kind is settled.
const char* const kCardOnly[] = {"--card-mb", "--no-card", "--markers", "--recordings"};

// "now" is resolved here, once; the state file keeps plain seconds.
std::string resolve_state_value(const std::string& key, const std::string& value) {
    // Used by both create and set, so "now" means the same in each: the moment the command runs.
    // If the clock cannot be parsed, the text goes on unchanged and the state's own setter decides
    // about it.
    if (key == "clock" && value == "now") {
        if (auto c = hvx::sim::parse_clock(value))
            return std::to_string(*c);
    }
    return value;
}

// The value after `flag` among the arguments, when given.
std::optional<std::string> flag_value(const std::vector<std::string>& args, const std::string& flag) {
    // Starts at 1 because args[0] is the device name, and stops one short of the end so that
    // args[i + 1] exists. A flag standing last counts as not given here; the option loop in create
    // reports its missing value.
    for (std::size_t i = 1; i + 1 < args.size(); ++i)
        if (args[i] == flag)
            return args[i + 1];
    return std::nullopt;
}

bool has_flag(const std::vector<std::string>& args, const std::string& flag) {
    // begin() + 1 needs at least one argument. create has made sure of the device name before it
    // calls this.
    return std::find(args.begin() + 1, args.end(), flag) != args.end();
}

// Works in stages: a player's description is laid down first, the options then change it one at a
// time, and a recorder's state is built last. folder.create is called after all of that, so a
// usage error returns before it has run.
int create(SimFolder& folder, const std::vector<std::string>& args) {
    // A first argument with "--" is an option standing where the name belongs, as in "create
    // --kind disk".
    if (args.empty() || args[0].starts_with("--"))
        return usage_error("create needs a device name");
    SimFolder::CreateOptions options;
    auto& d = options.description;
    // A player's identity depends on its mode; the flags below may still change it.
    const bool player = flag_value(args, "--kind") == "player";
    if (player) {
        auto mode = hvx::sim::parse_player_mode(flag_value(args, "--mode").value_or("hostlink"));
        if (!mode)
            return usage_error("--mode: mode must be hostlink, updater, mtp, recovery or hid");
        // This replaces the whole description, so it has to run before the option loop; afterwards
        // it would wipe out a vendor or letter already stored. That is why the kind and the mode
        // are looked up ahead with flag_value. The loop meets both flags again and stores them
        // like the other description values.
        d = hvx::sim::with_mode(hvx::sim::player_description(false), *mode);
        if (*mode == hvx::sim::PlayerMode::Mtp)
            d.extra["firmware_mode"] = "mtp";
        options.player = hvx::sim::PlayerState{};
    }
    for (const char* flag : kPlayerOnly)
        if (!player && has_flag(args, flag))
            return usage_error(std::string(flag) + " applies to players only (--kind player)");
    for (const char* flag : kCardOnly)
        if (player && has_flag(args, flag))
            return usage_error(std::string(flag) + " does not apply to a player");

    // Recorder values wait here until the loop is done, because the state is built afresh from the
    // final model after it. Applied at once they would be lost: with "--clock 5 --model R41" the
    // clock has to survive the model that follows it.
    std::vector<std::pair<std::string, std::string>> state_values;
    std::string model = hvx::sim::kDefaultModel;
    // model always holds some text, so it cannot show whether --model was used. This flag does,
    // and keeps a disk or player created without --model from being refused below.
    bool model_given = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag == "--no-card") {
            options.card = false;
        } else if (flag == "--unplugged") {
            options.plugged = false;
        } else if (flag == "--markers") {
            options.marker_files = true;
        } else if (flag == "--recordings") {
            options.recordings = true;
        } else if (flag == "--blank") {
            options.blank_media = true;
        } else if (flag == "--limited") {
            options.player->protocol_major = 2;
            options.player->protocol_minor = 0;
        } else if (kStateFlags.count(flag) || kDescriptionFlags.count(flag) || kPlayerFlags.count(flag)) {
            if (i + 1 >= args.size())
                return usage_error(flag + " needs a value");
            // The value is taken whatever it looks like, even with a leading "--". Moving i past
            // it keeps the loop from reading it as an option.
            const std::string& given = args[++i];
            if (auto it = kPlayerFlags.find(flag); it != kPlayerFlags.end()) {
                // The flags of this table are not in kPlayerOnly, so the kind is tested here,
                // before options.player is dereferenced.
                if (!player)
                    return usage_error(flag + " applies to players only (--kind player)");
                if (auto err = hvx::sim::set_player_value(*options.player, it->second, given); !err.empty())
                    return usage_error(flag + ": " + err);
                continue;
            }
            if (auto it = kStateFlags.find(flag); it != kStateFlags.end()) {
                if (it->second == "model") {
                    model = given;
                    model_given = true;
                }
                else
                    state_values.emplace_back(it->second, resolve_state_value(it->second, given));
                continue;
            }
            // at() cannot throw: the outer test found the flag in one of the three tables, and the
            // two lookups above have ruled out the others.
            std::string key = kDescriptionFlags.at(flag);
            std::string value = given;
            // A lower-case letter is welcome: "e" becomes "E" before it reaches the parser, which
            // takes A to Z. The cast is needed because toupper is undefined for negative char
            // values. An empty or longer value skips this block and gets the parser's own message.
            if (key == "letter" && value.size() == 1) {
                value[0] = char(std::toupper(static_cast<unsigned char>(value[0])));
                // The programs search drives from D: on; a device on A: to C: would never be found.
                if (value[0] >= 'A' && value[0] <= 'C')
                    return usage_error("--letter: the programs look at drives D to Z, not " + value + ":");
                options.letter_given = true;
            }
            // parse_description has no rule for card_mb and would keep any text in extra, so the
            // digits are checked here. "7680" passes; an empty value, "-1" and "7.5" do not.
            if (key == "card_mb" && (value.empty() || value.find_first_not_of("0123456789") != std::string::npos))
                return usage_error("--card-mb needs a whole number");
            // Route every value through the description parser so the rules live in one place.
            if (auto bad = hvx::sim::parse_description(key + "=" + value, d))
                return usage_error(flag + ": " + bad->message);
        } else {
            return usage_error("unknown option '" + flag + "'");
        }
    }
    if (d.kind == "disk" || d.kind == "player") {
        // HVX is the vendor a fresh DeviceDescription starts with; a disk that still has it at
        // this point becomes GENERIC.
        if (d.kind == "disk" && d.vendor == "HVX")
            d.vendor = "GENERIC";
        // Recorder options are refused here instead of being dropped in silence. state_values
        // stands for --firmware, --clock and the rest of kStateFlags, model_given for --model. The
        // test has to wait for the end of the loop, since --kind may come after them.
        if (!state_values.empty() || model_given || options.marker_files || options.recordings)
            return usage_error("recorder options do not apply to a " + d.kind);
    } else {
        hvx::sim::RecorderState state;
        // Just a check of the model text. The state filled here is replaced by
        // factory_state(model) right after, and the collected values are then laid over that one
        // in the order they were given.
        if (auto err = hvx::sim::set_state_value(state, "model", model); !err.empty())
            return usage_error("--model: " + err);
        state = hvx::sim::factory_state(model);
        for (const auto& [key, value] : state_values)
            if (auto err = hvx::sim::set_state_value(state, key, value); !err.empty())
                return usage_error(err);
        options.state = state;
    }
    if (auto err = folder.create(args[0], options); !err.empty())
        return fail(err);
    // Looked up again because the description held here need not have the final letter: without
    // --letter the choice is left to folder.create, and the message should show the drive the
    // device really got.
    auto entry = folder.find(args[0]);
    std::cout << "created " << args[0] << " as drive " << entry->description.letter << ":"
              << (options.plugged ? " (plugged in)" : " (unplugged)") << "\n";
    // An unknown model is allowed, so this is a note and the exit code stays 0. The kind is tested
    // because model holds the default text for disks and players as well.
    if (!hvx::sim::is_known_model(model) && d.kind == "recorder")
        std::cout << "note: \"" << model << "\" is not one of the nine known models\n";
    return 0;
}

// Every KEY=VALUE of `args` (from the second on) applied through `apply`;
// empty when all were good, else the usage error.
template <typename Apply>
std::string apply_pairs(const std::vector<std::string>& args, Apply apply) {
    // Stops at the first bad pair. Pairs before it have already gone through apply, so a caller
    // has to work on a copy in memory and drop it on error, as set does.
    for (std::size_t i = 1; i < args.size(); ++i) {
        // The split is at the first '=', so a value may contain more of them: "firmware=a=b" gives
        // the key "firmware" and the value "a=b". "=x" has an empty key and is refused, while
        // "firmware=" passes an empty value on to apply.
        auto eq = args[i].find('=');
        if (eq == std::string::npos || eq == 0)
            return "expected KEY=VALUE, got '" + args[i] + "'";
        if (auto bad = apply(args[i].substr(0, eq), args[i].substr(eq + 1)); !bad.empty())
            return bad;
    }
    return {};
}

// A fault count of `set`: its key, the count, and the kind of command it counts (empty: every command).
struct FaultCount {
    // Points at one of the key constants chosen in take_counts and is not owned. For the command
    // log switch, n is 1 or 0 and kind stays empty.
    const char* key;
    long long n;
    std::string kind;
};

// The fault counts of `set` (--fail-at N, --unplug-at N, --fail-at-command KIND[:N],
// --unplug-at-command KIND[:N]) and its command log switch (--command-log 1|0, a
// description line as the counts are), taken out of `args`.
std::string take_counts(std::vector<std::string>& args, std::vector<FaultCount>& counts) {
    // Removes each recognised flag together with its value, so that apply_pairs later finds
    // nothing but KEY=VALUE items. From "p1 --fail-at 3 media_type=1" it leaves "p1 media_type=1"
    // and one count of 3. i moves on only past arguments that stay; after an erase the next one
    // has slid into position i.
    for (std::size_t i = 1; i < args.size();) {
        const std::string& flag = args[i];
        const bool by_kind = flag == "--fail-at-command" || flag == "--unplug-at-command";
        const bool log_switch = flag == "--command-log";
        const char* key = flag == "--fail-at" || flag == "--fail-at-command"         ? hvx::sim::kFailAtKey
                          : flag == "--unplug-at" || flag == "--unplug-at-command" ? hvx::sim::kUnplugAtKey
                          : log_switch                                             ? hvx::sim::kCommandLogKey
                                                                                   : nullptr;
        if (!key) {
            ++i;
            continue;
        }
        if (i + 1 >= args.size())
            return flag + (by_kind ? " needs a command kind" : log_switch ? " needs 1 (on) or 0 (off)" : " needs a count");
        std::string value = args[i + 1], kind;
        if (by_kind) {
            // "2a:3" splits into the kind "2a" and the count "3". Without a colon, substr(0, npos)
            // takes the whole text as the kind and the count becomes "1", the first such command.
            const auto colon = value.find(':');
            auto named = hvx::sim::command_kind(value.substr(0, colon));
            if (!named)
                return flag + ": '" + value.substr(0, colon) +
                       "' is not a command kind (an operation code such as 2a, or a vendor command such as 'c1 23')";
            kind = *named;
            value = colon == std::string::npos ? "1" : value.substr(colon + 1);
        }
        // The lower bound is 1 with a kind and 0 without, where 0 takes a fault back. The log
        // switch accepts 0 and 1; the counts go up to 1,000,000,000.
        auto n = hvx::sim::parse_integer(value, by_kind ? 1 : 0, log_switch ? 1 : 1'000'000'000);
        if (!n)
            return flag + (by_kind      ? ": the count after ':' is a whole number from 1 up"
                           : log_switch ? ": 1 turns the command log on, 0 off"
                                        : ": the count is a whole number from 0 (no fault) up");
        counts.push_back({key, *n, kind});
        // Has to come after the last use of flag, which is a reference into args: once the two
        // items are gone it no longer names the same argument.
        args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
    }
    return {};
}

int set(SimFolder& folder, std::vector<std::string> args) {
    // args is this function's own copy, so take_counts may cut items out of it without touching
    // the caller's list.
    std::vector<FaultCount> counts;
    if (auto bad = take_counts(args, counts); !bad.empty())
        return usage_error(bad);
    // By now args holds the name and the KEY=VALUE items. The name alone is enough when a count
    // was taken out: "set p1 --fail-at 3" leaves one argument and one count. "set p1" leaves
    // nothing to do and is refused.
    if (args.size() < 2 && (args.empty() || counts.empty()))
        return usage_error(
            "set needs a device name and at least one KEY=VALUE, --fail-at N, --unplug-at N or --command-log 1|0");
    std::string err;
    auto entry = folder.find(args[0], &err);
    if (!entry)
        return fail(err);
    if (!counts.empty() && entry->description.kind != "player")
        return usage_error("fault counts and --command-log apply to players only");
    // Nothing is written unless every value was good.
    if (entry->description.kind == "player") {
        auto state = folder.player_state(args[0], &err);
        if (!state)
            return fail(err);
        // The pairs change the state read into memory. A bad one returns before
        // write_player_state, so the file keeps its old values even when earlier pairs were good.
        if (auto bad = apply_pairs(args, [&](const std::string& key, const std::string& value) {
                return hvx::sim::set_player_value(*state, key, value);
            });
            !bad.empty())
            return usage_error(bad);
        // With counts alone the state file is not rewritten: the counts are kept in the device's
        // description, and set_count below puts them there one at a time.
        if (args.size() > 1)
            if (auto bad = folder.write_player_state(args[0], *state); !bad.empty())
                return fail(bad);
        for (const auto& [key, n, kind] : counts)
            if (auto bad = hvx::sim::set_count(folder.root(), args[0], key, n, kind); !bad.empty())
                return fail(bad);
        return 0;
    }
    // No counts are left to handle from here on, since they were refused above for anything but a
    // player.
    auto state = folder.recorder_state(args[0], &err);
    if (!state)
        return fail(err);
    if (auto bad = apply_pairs(args, [&](const std::string& key, const std::string& value) {
            // "clock=now" is turned into seconds here, before the setter sees it, as create does
            // for --clock.
            return hvx::sim::set_state_value(*state, key, resolve_state_value(key, value));
        });
        !bad.empty())
        return usage_error(bad);
    if (auto bad = folder.write_recorder_state(args[0], *state); !bad.empty())
        return fail(bad);
    return 0;
}

int list(SimFolder& folder) {
    // Collects what folder.list reports and any recorder state that cannot be read. A bad device
    // still gets its line in the table; the reasons follow on stderr after the last line, and the
    // exit code becomes 1.
    std::vector<std::string> errors;
    for (const auto& e : folder.list(&errors)) {
        const auto& d = e.description;
        std::string model = "-";
        if (d.kind == "recorder") {
            std::string err;
            auto state = folder.recorder_state(d.name, &err);
            model = state ? state->model : "(unreadable state)";
            if (!state)
                errors.push_back(err);
        } else if (d.kind == "player") {
            auto mode = d.extra.find("mode");
            // A player whose description has no mode key counts as hostlink, the same default
            // create uses.
            model = mode != d.extra.end() ? mode->second : "hostlink";
        }
        // The device is opened just to ask whether it has a medium at this moment. For a player
        // that tells of a data drive, for the other kinds of a card, hence the two pairs of words
        // below.
        bool card = folder.open_device(d)->medium().has_value();
        const char* medium = d.kind == "player" ? (card ? "data-drive" : "no-data-drive") : (card ? "card" : "no-card");
        std::cout << d.name << "\t" << d.letter << ":\t" << d.kind << "\t" << model << "\t"
                  << (e.plugged ? "plugged" : "unplugged") << "\t" << medium << "\n";
    }
    for (const auto& err : errors)
        std::cerr << "hvxsim: " << err << "\n";
    return errors.empty() ? 0 : 1;
}

int show(SimFolder& folder, const std::string& name) {
    std::string err;
    auto entry = folder.find(name, &err);
    if (!entry)
        return fail(err);
    // Has to return before open_device and the INQUIRY further down: the replay would move on by
    // one step, and looking at it would change its outcome.
    if (entry->description.kind == "replay") {
        // Sending it INQUIRY would take a step of the replay.
        std::cout << "name:        " << name << "\n"
                  << "state:       " << (entry->plugged ? "plugged" : "unplugged") << "\n"
                  << "replay:      " << hvx::sim::replay::replay_outcome(folder, name).text << "\n";
        return 0;
    }
    auto device = folder.open_device(entry->description);
    std::cout << "name:        " << name << "\n"
              << "state:       " << (entry->plugged ? "plugged" : "unplugged") << "\n"
              << "folder:      " << folder.device_folder(name).string() << "\n";
    // Chooses the unchecked casts to VirtualPlayer below, so it must agree with the type
    // open_device returns for this kind.
    const bool player = entry->description.kind == "player";
    if (player) {
        // A player's media is its image file; the summary below shows what it holds.
    } else if (auto card = device->mounted_folder()) {
        std::cout << "card:        " << card->string() << " (" << device->medium()->sectors << " sectors)\n";
        int markers = 0;
        std::error_code ec;
        // Each true adds 1. The overload with ec does not throw, so a file that cannot be looked
        // at counts as missing.
        for (const auto& file : hvx::sim::marker_file_names())
            markers += std::filesystem::is_regular_file(*card / file, ec);
        std::cout << "markers:     " << markers << " of 4\n";
    } else {
        std::cout << "card:        none (pages are not served without a card)\n";
    }
    // A player's answer is read without a command: commands count down its faults.
    auto inquiry = player ? static_cast<hvx::sim::VirtualPlayer&>(*device).inquiry_data()
                          : device->execute({0x12, 0, 0, 0, 36, 0}, {}, 36).data;
    // min keeps a short answer short, where a plain resize to 36 would pad it with zeros. The dump
    // breaks after 16 bytes, so a full answer prints as 16 and 20: the vendor field ends the first
    // line and the product field opens the second. An answer of 16 bytes or fewer leaves the
    // second line empty.
    inquiry.resize(std::min<std::size_t>(inquiry.size(), 36));
    std::vector<std::uint8_t> head(inquiry.begin(), inquiry.begin() + long(std::min<std::size_t>(16, inquiry.size())));
    std::vector<std::uint8_t> tail(inquiry.begin() + long(head.size()), inquiry.end());
    std::cout << "inquiry:     " << hvx::sim::to_hex(head) << "\n"
              << "             " << hvx::sim::to_hex(tail) << "\n";
    // An unreadable state file sets this to 1 but does not stop the output, so the description is
    // still printed for whoever has to repair the device.
    int code = 0;
    if (entry->description.kind == "recorder") {
        auto state = folder.recorder_state(name, &err);
        std::cout << "state file:  " << folder.state_file(name).string() << "\n";
        if (state) {
            std::cout << hvx::sim::describe_state(*state);
        } else {
            std::cout << "recorder:    state file unreadable\n";
            std::cerr << "hvxsim: " << err << "\n";
            code = 1;
        }
    }
    if (player) {
        auto state = folder.player_state(name, &err);
        std::cout << "state file:  " << (folder.device_folder(name) / hvx::sim::kPlayerStateFile).string() << "\n"
                  << "media image: " << folder.media_image(name).string() << "\n";
        if (state) {
            std::cout << hvx::sim::describe_player(static_cast<hvx::sim::VirtualPlayer&>(*device), *state);
        } else {
            std::cout << "player:      state file unreadable\n";
            std::cerr << "hvxsim: " << err << "\n";
            code = 1;
        }
    }
    std::cout << "description:\n" << entry->description.to_text();
    return code;
}

int copy_drive(SimFolder& folder, const std::vector<std::string>& args, bool import) {
    if (args.size() != 3)
        return usage_error(std::string(import ? "import" : "export") +
                           "-drive needs a device name, a drive number and a file");
    // The range is just a first filter on the number. Whether this player has such a drive is left
    // to the copy, which gets the state as well.
    auto number = hvx::sim::parse_integer(args[1], 0, 255);
    if (!number)
        return usage_error("the drive number is a whole number from 0 to 255");
    std::string err;
    auto entry = folder.find(args[0], &err);
    if (!entry)
        return fail(err);
    auto state = folder.player_state(args[0], &err);
    if (!state)
        return fail(err);
    hvx::sim::VirtualPlayer player(entry->description, folder.device_folder(args[0]));
    // Import and export have the same signature, so one pointer chooses the direction and the
    // checks and error handling around it are written once.
    const auto copy = import ? hvx::sim::import_drive : hvx::sim::export_drive;
    if (auto bad = copy(player, *state, std::size_t(*number), args[2]); !bad.empty())
        return fail(bad);
    // Looked up after the copy on purpose: a number the copy refuses has already ended in fail and
    // does not index drives.
    const auto& drive = state->drives[std::size_t(*number)];
    if (import)
        std::cout << "wrote " << args[2] << " into drive " << *number << " (" << drive.bytes << " bytes)\n";
    else
        std::cout << "wrote drive " << *number << " (" << drive.bytes << " bytes) to " << args[2] << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string dir;
    // The environment gives the default and --dir, read next, overrides it. An empty HVX_SIM is
    // treated like an unset one, because what is tested later is whether dir is empty.
    if (const char* env = std::getenv("HVX_SIM"))
        dir = env;
    // Reads the options in front of the command and stops at the first argument without a dash.
    // Whatever follows the command belongs to it, so "list --dir x" hands --dir to list, which
    // refuses it.
    while (!args.empty() && args[0].starts_with("-")) {
        if (args[0] == "--help" || args[0] == "-h") {
            std::cout << usage_text();
            return 0;
        }
        if (args[0] == "--version") {
            std::cout << "hvxsim " << HVX_KIT_VERSION << "\n";
            return 0;
        }
        // Without a folder after it, --dir fails the size test and is reported as an unknown
        // option below.
        if (args[0] == "--dir" && args.size() >= 2) {
            dir = args[1];
            args.erase(args.begin(), args.begin() + 2);
            continue;
        }
        return usage_error("unknown option '" + args[0] + "'");
    }
    if (args.empty())
        return usage_error("no command given");
    // Checking a recording needs no device folder.
    if (args[0] == "replay" && args.size() > 1 && args[1] == "--check")
        return hvx::sim::replay::replay_command({args.begin() + 1, args.end()}, dir, std::cout, std::cerr);
    if (dir.empty())
        return usage_error("no device folder: pass --dir or set HVX_SIM");

    const std::string command = args[0];
    // Only create makes the folder; elsewhere a missing one is a mistyped name.
    static const char* const kFolderCommands[] = {"set",  "plug", "unplug", "insert-card", "remove-card",
                                                  "remove", "list", "export-drive", "import-drive", "show"};
    // replay is missing from kFolderCommands because just its --result form needs an existing
    // folder at this point; its other forms go on to replay_command. With ec a path that cannot be
    // examined gives false instead of an exception, and so ends in the same message.
    if (std::error_code ec; command == "replay" && args.size() > 1 && args[1] == "--result" &&
                            !std::filesystem::is_directory(dir, ec))
        return fail("no device folder " + dir + " (check --dir or HVX_SIM)");
    const bool needs_folder = std::find(std::begin(kFolderCommands), std::end(kFolderCommands), command) !=
                              std::end(kFolderCommands);
    if (std::error_code ec; needs_folder && !std::filesystem::is_directory(dir, ec))
        return fail("no device folder " + dir + " (hvxsim create makes it; check --dir or HVX_SIM)");
    SimFolder folder(dir);
    std::vector<std::string> rest(args.begin() + 1, args.end());
    // Wraps the commands that take a single name and return an empty string or a reason. It checks
    // the argument count before calling the operation, and turns the reason into exit code 0 or 1.
    auto one_name = [&](auto operation) -> int {
        if (rest.size() != 1)
            return usage_error(command + " needs exactly one device name");
        auto err = operation(rest[0]);
        return err.empty() ? 0 : fail(err);
    };

    if (command == "create")
        return create(folder, rest);
    if (command == "set")
        return set(folder, rest);
    if (command == "plug")
        return one_name([&](const std::string& n) { return folder.plug(n); });
    if (command == "unplug")
        return one_name([&](const std::string& n) { return folder.unplug(n); });
    if (command == "insert-card")
        return one_name([&](const std::string& n) { return folder.insert_card(n); });
    if (command == "remove-card")
        return one_name([&](const std::string& n) { return folder.remove_card(n); });
    if (command == "remove")
        return one_name([&](const std::string& n) { return folder.destroy(n); });
    if (command == "list")
        return rest.empty() ? list(folder) : usage_error("list takes no arguments");
    if (command == "export-drive" || command == "import-drive")
        return copy_drive(folder, rest, command == "import-drive");
    if (command == "replay")
        return hvx::sim::replay::replay_command(rest, dir, std::cout, std::cerr);
    if (command == "show")
        return rest.size() == 1 ? show(folder, rest[0]) : usage_error("show needs exactly one device name");
    // Reached only with a folder given: when neither --dir nor HVX_SIM names one, a mistyped
    // command is answered with the missing folder first.
    return usage_error("unknown command '" + command + "'");
}
