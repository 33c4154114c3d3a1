/*
 * Reads a player's mode from the string keys of its description and moves the player between modes
 * by rewriting the description file in the bus folder. Nothing is remembered in memory: the file
 * is the shared state, so a change is seen by whoever loads it next. with_mode builds the
 * description for the new mode, change_player_mode applies the fault keys and writes it, and
 * on_bus_now compares the stored return time with the clock.
 */
#include "simulator/player_modes.h"

#include "simulator/atomic_file.h"
#include "simulator/os/sim_file.h"
#include "simulator/virtual_player.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <cstdlib>

namespace hvx::sim {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUnplugged = "unplugged.dev";

std::string key(const DeviceDescription& d, const std::string& name, const std::string& fallback = "") {
    auto it = d.extra.find(name);
    return it == d.extra.end() ? fallback : it->second;
}

// The whole text must be a decimal number: "200" gives 200, while "200ms" leaves end on the "m"
// and gives the fallback, as do a missing key and an empty value.
long long number(const DeviceDescription& d, const std::string& name, long long fallback) {
    std::string text = key(d, name);
    if (text.empty())
        return fallback;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    return end && *end == 0 ? v : fallback;
}

// Uses the wall clock because the value is stored in a file and compared on a later load; a steady
// clock's epoch has no fixed meaning outside the running system.
long long now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Compares with player_mode_name, so each spelling exists once. The match is exact and
// case-sensitive, and a new enumerator must be added to this list as well as to the switch.
std::optional<PlayerMode> parse_player_mode(const std::string& text) {
    for (PlayerMode m : {PlayerMode::Hostlink, PlayerMode::Updater, PlayerMode::Mtp, PlayerMode::Recovery, PlayerMode::Hid})
        if (text == player_mode_name(m))
            return m;
    return std::nullopt;
}

const char* player_mode_name(PlayerMode mode) {
    switch (mode) {
    case PlayerMode::Hostlink: return "hostlink";
    case PlayerMode::Updater: return "updater";
    case PlayerMode::Mtp: return "mtp";
    case PlayerMode::Recovery: return "recovery";
    case PlayerMode::Hid: return "hid";
    }
    return "hostlink";
}

PlayerMode player_mode(const DeviceDescription& d) {
    // There are two fallbacks: key covers a missing entry, value_or covers text that names no
    // mode.
    return parse_player_mode(key(d, "mode", "hostlink")).value_or(PlayerMode::Hostlink);
}

PlayerMode rom_mode(const DeviceDescription& d) {
    return key(d, "rom") == "hid" ? PlayerMode::Hid : PlayerMode::Recovery;
}

PlayerMode firmware_mode(const DeviceDescription& d) {
    return key(d, "firmware_mode") == "mtp" ? PlayerMode::Mtp : PlayerMode::Hostlink;
}

bool shows_as_disk(const DeviceDescription& d) {
    if (d.kind != "player")
        return true;
    PlayerMode m = player_mode(d);
    return m == PlayerMode::Hostlink || m == PlayerMode::Updater;
}

// A missing or malformed absent_until counts as 0, which is long past, so such a player is on the
// bus. The exact return millisecond already counts as back.
bool on_bus_now(const DeviceDescription& d) { return number(d, "absent_until", 0) <= now_ms(); }

// Starts from a fresh player_description and copies the old extras over it, leaving out the four
// keys tied to the old mode. Dropping absent_until means the result is on the bus at once unless
// the caller sets a new time.
DeviceDescription with_mode(const DeviceDescription& d, PlayerMode mode) {
    const bool updater = mode == PlayerMode::Updater;
    DeviceDescription next = player_description(updater);
    next.name = d.name;
    next.letter = d.letter;
    next.drive_type = d.drive_type;
    for (const auto& [k, v] : d.extra)
        if (k != "mode" && k != "usb_vid" && k != "usb_pid" && k != "absent_until")
            next.extra[k] = v;
    next.extra["mode"] = player_mode_name(mode);
    if (mode == PlayerMode::Recovery)
        next.extra["usb_pid"] = key(d, "rom_pid", "6120");
    else if (mode == PlayerMode::Hid)
        next.extra["usb_pid"] = key(d, "rom_pid", "6400");
    if (mode == PlayerMode::Mtp || mode == PlayerMode::Recovery || mode == PlayerMode::Hid) {
        // Not a disk: the INQUIRY identity is never asked for.
        next.vendor = "HVX";
        next.product = "DVR";
    }
    return next;
}

std::string change_player_mode(const fs::path& root, const DeviceDescription& current, PlayerMode to, ModeChange why) {
    DeviceDescription next = current;
    long long ignore = number(current, "ignore_resets", 0);
    // Only a reset into the ROM uses up the counter. With ignore_resets=2 the first such reset
    // stores 1 and replaces the target with the current mode; the player still leaves the bus and
    // returns after its delay.
    if (why == ModeChange::ResetToRom && ignore > 0) {
        // The reset was answered but did not take: back as it was.
        next.extra["ignore_resets"] = std::to_string(ignore - 1);
        to = player_mode(current);
    }
    next = with_mode(next, to);
    const fs::path plugged = root / (current.name + ".dev");
    // The copy in the backing folder is written before the plugged file is removed, so a failed
    // write leaves the player on the bus and its description is not lost.
    if (number(current, "never_return", 0) != 0) {
        std::string err = write_atomically(root / (current.name + ".d") / kUnplugged, next.to_text());
        if (err.empty())
            err = os::remove_file(plugged);
        return err;
    }
    // Must follow with_mode, which drops this key. At clock 1000000 with the default delay the
    // stamp is 1000200, and on_bus_now turns true at that millisecond.
    next.extra["absent_until"] = std::to_string(now_ms() + number(current, "return_delay_ms", 200));
    return write_atomically(plugged, next.to_text());
}

std::string describe_player_mode(const fs::path& folder) {
    const std::string name = folder.stem().string();
    std::error_code ec;
    // A folder "p1.d" has the stem "p1", so "p1.dev" beside it is tried first; the copy inside the
    // folder is used once the player has been unplugged for good.
    fs::path file = folder.parent_path() / (name + ".dev");
    if (!fs::exists(file, ec))
        file = folder / kUnplugged;
    auto d = load_description(file);
    std::ostringstream out;
    if (!d)
        return "mode:        unknown\n";
    PlayerMode mode = player_mode(*d);
    out << "mode:        " << player_mode_name(mode);
    if (mode == PlayerMode::Hid)
        out << " (output reports of " << key(*d, "hid_report_length", "65") << " bytes)";
    if (!on_bus_now(*d))
        out << " (away, changing modes)";
    out << "\n";
    out << "boot ROM:    " << player_mode_name(rom_mode(*d)) << ", firmware " << player_mode_name(firmware_mode(*d))
        << ", back after " << number(*d, "return_delay_ms", 200) << " ms\n";
    // If there is no report file the first getline fails, text stays empty and the download line
    // is left out.
    std::ifstream report(folder / "download.txt", std::ios::binary);
    std::string line, text;
    while (std::getline(report, line))
        text += (text.empty() ? "" : ", ") + line;
    if (!text.empty())
        out << "download:    " << text << "\n";
    return out.str();
}

}  // namespace hvx::sim
