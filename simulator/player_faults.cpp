#include "simulator/player_faults.h"

#include "simulator/atomic_file.h"
#include "simulator/os/sim_file.h"
#include "simulator/sim_folder.h"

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

void copy_count(const DeviceDescription& from, DeviceDescription& to, const char* key) {
    auto it = from.extra.find(key);
    if (it == from.extra.end())
        to.extra.erase(key);
    else
        to.extra[key] = it->second;
}

}  // namespace

DeviceDescription without_counts(DeviceDescription d) {
    d.extra.erase(kFailAtKey);
    d.extra.erase(kUnplugAtKey);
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
    if (now->extra.count(kCommandLogKey) && now->extra.at(kCommandLogKey) == "1") {
        os::append_to_file(root / (name + ".d") / kCommandLogFile, command_text(cdb) + "\n");
    }
    if (!now->extra.count(kFailAtKey) && !now->extra.count(kUnplugAtKey)) {
        copy_count(*now, mine, kFailAtKey);
        copy_count(*now, mine, kUnplugAtKey);
        copy_count(*now, mine, kFaultFiredKey);
        return CountedFault::None;
    }
    CountedFault fault = CountedFault::None;
    // Unplugging wins when both fall on the same command: nothing answers.
    for (auto [key, kind] : {std::pair{kFailAtKey, CountedFault::Fail}, std::pair{kUnplugAtKey, CountedFault::Unplug}}) {
        if (!now->extra.count(key))
            continue;
        const long long n = count_of(*now, key);
        if (n > 1) {
            now->extra[key] = std::to_string(n - 1);
        } else {
            now->extra.erase(key);
            if (n == 1)
                fault = kind;
        }
    }
    if (fault != CountedFault::None)
        now->extra[kFaultFiredKey] =
            std::string(fault == CountedFault::Fail ? kFailAtKey : kUnplugAtKey) + " " + command_text(cdb);
    copy_count(*now, mine, kFailAtKey);
    copy_count(*now, mine, kUnplugAtKey);
    copy_count(*now, mine, kFaultFiredKey);
    if (fault == CountedFault::Unplug) {
        if (write_atomically(root / (name + ".d") / kUnpluggedFile, now->to_text()).empty())
            os::remove_file(plugged);
        return fault;
    }
    write_atomically(plugged, now->to_text());
    return fault;
}

std::string set_count(const fs::path& root, const std::string& name, const char* key, long long n) {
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
    return write_atomically(file, d->to_text());
}

}  // namespace hvx::sim
