/*
 * Counts a player's commands down to a planned failure or unplugging, with the counts kept as text
 * in the player's description file. Setting a count writes that file; counting a command starts
 * from its contents, lowers the counts that match, copies the result to the caller's description
 * and writes the file back when something changed. The description is a .dev file in the bus
 * folder while the player is plugged, and lies in the player's .d folder once it is unplugged.
 */
#include "simulator/player_faults.h"

#include "simulator/atomic_file.h"
#include "simulator/os/sim_file.h"
#include "simulator/sim_folder.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace hvx::sim {

namespace fs = std::filesystem;

namespace {

// The count under `key`; 0 when it is missing or not a whole number.
long long count_of(const DeviceDescription& d, const char* key) {
    auto it = d.extra.find(key);
    if (it == d.extra.end() || it->second.empty())
        return 0;
    char* end = nullptr;
    const long long n = std::strtoll(it->second.c_str(), &end, 10);
    // strtoll stops at the first character it cannot use, so the check on *end turns "3x" into 0.
    // Negative counts become 0 as well.
    return end && *end == 0 && n > 0 ? n : 0;
}

// The operation code in hexadecimal, and a vendor command's code after it.
std::string command_text(const std::vector<std::uint8_t>& cdb) {
    char text[16] = "";
    if (cdb.size() > 1 && (cdb[0] == 0xC0 || cdb[0] == 0xC1))
        std::snprintf(text, sizeof text, "%02x %02x", cdb[0], cdb[1]);
    else if (!cdb.empty())
        std::snprintf(text, sizeof text, "%02x", cdb[0]);
    return text;
}

std::string kind_key(const char* key) { return std::string(key) + kCountedCommandSuffix; }

// Whether a count limited to `kind` counts the command named `text`.
bool counts(const DeviceDescription& d, const char* key, const std::string& text) {
    auto it = d.extra.find(kind_key(key));
    if (it == d.extra.end() || it->second.empty())
        return true;
    const std::string& kind = it->second;
    // The space must follow the prefix, so kind "c1" covers "c1 23" while kind "c1 23" matches
    // that one command only.
    return text == kind || (text.size() > kind.size() && text.compare(0, kind.size(), kind) == 0 &&
                            text[kind.size()] == ' ');
}

void copy_key(const DeviceDescription& from, DeviceDescription& to, const std::string& key) {
    auto it = from.extra.find(key);
    // A key gone from the source is erased here too; otherwise a count that has fired would live
    // on in the caller's copy.
    if (it == from.extra.end())
        to.extra.erase(key);
    else
        to.extra[key] = it->second;
}

// Brings the caller's copy of every count, its kind and the fault note up to date.
void copy_counts(const DeviceDescription& from, DeviceDescription& to) {
    for (const char* key : {kFailAtKey, kUnplugAtKey}) {
        copy_key(from, to, key);
        copy_key(from, to, kind_key(key));
    }
    copy_key(from, to, kFaultFiredKey);
}

}  // namespace

DeviceDescription without_counts(DeviceDescription d) {
    for (const char* key : {kFailAtKey, kUnplugAtKey}) {
        d.extra.erase(key);
        d.extra.erase(kind_key(key));
    }
    d.extra.erase(kFaultFiredKey);
    d.extra.erase(kCommandLogKey);
    return d;
}

CountedFault count_command(const fs::path& root, const std::string& name, DeviceDescription& mine,
                           const std::vector<std::uint8_t>& cdb, const DeviceDescription* read_now) {
    const fs::path plugged = root / (name + ".dev");
    auto now = read_now ? std::optional<DeviceDescription>(*read_now) : load_description(plugged);
    if (!now)
        return CountedFault::None;
    const std::string text = command_text(cdb);
    if (now->extra.count(kCommandLogKey) && now->extra.at(kCommandLogKey) == "1") {
        // Logged before the counts are looked at, so the log also holds the command a fault falls
        // on.
        os::append_to_file(root / (name + ".d") / kCommandLogFile, text + "\n");
    }
    if (!now->extra.count(kFailAtKey) && !now->extra.count(kUnplugAtKey)) {
        copy_counts(*now, mine);
        return CountedFault::None;
    }
    CountedFault fault = CountedFault::None;
    bool changed = false;
    // Unplugging wins when both fall on the same command: nothing answers.
    for (auto [key, kind] : {std::pair{kFailAtKey, CountedFault::Fail}, std::pair{kUnplugAtKey, CountedFault::Unplug}}) {
        if (!now->extra.count(key) || !counts(*now, key, text))
            continue;
        changed = true;
        // With fail_at=3, the first two matching commands leave 2 and then 1; the third finds 1,
        // removes the key with its kind, and fires. A count that reads as 0 is removed without a
        // fault.
        const long long n = count_of(*now, key);
        if (n > 1) {
            now->extra[key] = std::to_string(n - 1);
        } else {
            now->extra.erase(key);
            now->extra.erase(kind_key(key));
            if (n == 1)
                fault = kind;
        }
    }
    if (fault != CountedFault::None)
        now->extra[kFaultFiredKey] = std::string(fault == CountedFault::Fail ? kFailAtKey : kUnplugAtKey) + " " + text;
    copy_counts(*now, mine);
    // Commands of other kinds leave the counts alone, which spares a file write.
    if (!changed)
        return CountedFault::None;
    if (fault == CountedFault::Unplug) {
        // The copy in the player's folder must be written before the plugged file goes. An empty
        // result means success; after a failed write the plugged file stays, so the description is
        // not lost.
        if (write_atomically(root / (name + ".d") / kUnpluggedFile, now->to_text()).empty())
            os::remove_file(plugged);
        return fault;
    }
    write_atomically(plugged, now->to_text());
    return fault;
}

std::string set_count(const fs::path& root, const std::string& name, const char* key, long long n,
                      const std::string& kind) {
    fs::path file = root / (name + ".dev");
    std::error_code ec;
    if (!fs::exists(file, ec))
        file = root / (name + ".d") / kUnpluggedFile;
    std::string err;
    auto d = load_description(file, &err);
    if (!d)
        return err;
    if (n > 0)
        d->extra[key] = std::to_string(n);
    else
        d->extra.erase(key);
    // Setting a count without a kind also clears the kind of an earlier one, which would otherwise
    // still limit the new count.
    if (n > 0 && !kind.empty())
        d->extra[kind_key(key)] = kind;
    else
        d->extra.erase(kind_key(key));
    return write_atomically(file, d->to_text());
}

std::optional<std::string> command_kind(const std::string& text) {
    // The casts matter because isxdigit and tolower are undefined for negative char values.
    auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    if (text.size() == 2 && hex(text[0]) && hex(text[1]))
        return std::string{lower(text[0]), lower(text[1])};
    if (text.size() == 5 && hex(text[0]) && hex(text[1]) && (text[2] == ' ' || text[2] == '-') && hex(text[3]) &&
        hex(text[4])) {
        // "C1-23" becomes "c1 23", the form command_text writes, so that counts can compare plain
        // strings. "28 00" is refused, as 28 is no vendor command.
        std::string kind{lower(text[0]), lower(text[1]), ' ', lower(text[3]), lower(text[4])};
        // Only the vendor commands are named by their second byte.
        if (kind.compare(0, 2, "c0") == 0 || kind.compare(0, 2, "c1") == 0)
            return kind;
    }
    return std::nullopt;
}

}  // namespace hvx::sim
