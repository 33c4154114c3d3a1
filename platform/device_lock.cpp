#include "platform/device_lock.h"

#include "platform/native.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace hvx::platform {

namespace {

std::string safe_name(const std::string& identity) {
    std::string name = identity.empty() ? std::string("device") : identity;
    for (char& c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok)
            c = '_';
    }
    if (name[0] == '.')
        name[0] = '_';
    // Every program names one device's lock alike, and within what a file
    // name may hold: a long identity (a serial number of hundreds of bytes)
    // keeps its start and a hash of the whole.
    constexpr std::size_t kMost = 120;
    if (name.size() > kMost) {
        std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
        for (unsigned char c : identity)
            hash = (hash ^ c) * 1099511628211ull;
        char tail[20];
        std::snprintf(tail, sizeof tail, "-%016llx", static_cast<unsigned long long>(hash));
        name = name.substr(0, kMost - 17) + tail;
    }
    return name;
}

}  // namespace

std::string device_lock_path(const std::string& identity) {
    const char* sim = std::getenv("HVX_SIM");
    const std::string folder = sim && *sim ? virtual_device_lock_folder(sim) : native_device_lock_folder();
    return folder + "/hvx-device-" + safe_name(identity) + ".lock";
}

DeviceLockAttempt try_lock_device(const std::string& identity) {
    return lock_file_exclusively(device_lock_path(identity));
}

DeviceLockAttempt try_lock_device_in(const std::string& folder, const std::string& identity) {
    if (folder.empty())
        return try_lock_device(identity);
    return lock_file_exclusively(folder + "/hvx-device-" + safe_name(identity) + ".lock");
}

}  // namespace hvx::platform
