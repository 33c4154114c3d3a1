#include "platform/device_lock.h"

#include "platform/native.h"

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
