#pragma once
// One device, one user: a program holds a device's lock for as long as it
// talks to the device, so two programs (or two runs of one) never interleave
// their commands on it. The lock is advisory and system-wide: every program
// of the kit (kvdevice, hvxcam, the setup tool, the updater) takes it by the
// device's identity before its first command and keeps the returned object
// until it is done. A crashed holder releases it with its process.

#include <memory>
#include <string>

namespace hvx::platform {

class DeviceLock {
public:
    virtual ~DeviceLock() = default;
};

enum class DeviceLockResult { Locked, Busy, Failed };

struct DeviceLockAttempt {
    DeviceLockResult result = DeviceLockResult::Failed;
    std::unique_ptr<DeviceLock> lock;  // set when Locked
    std::string detail;                // why, when Failed
};

// Never waits: Busy at once when another holder has it. `identity` names the
// device the same way in every program (e.g. "player-" and its chip serial
// number); characters other than letters, digits, '.', '_' and '-' become '_'.
DeviceLockAttempt try_lock_device(const std::string& identity);

// The file the lock of `identity` lives in, for the backend the environment
// chooses: under the HVX_SIM folder for the virtual bus, else under
// /run/lock (or $XDG_RUNTIME_DIR, then the temporary folder, when /run/lock
// cannot be written).
std::string device_lock_path(const std::string& identity);
// The same lock in a chosen folder (empty: the environment's place), so every
// holder of one identity names the same file.
DeviceLockAttempt try_lock_device_in(const std::string& folder, const std::string& identity);

// Backends.
std::string linux_device_lock_folder();
std::string virtual_device_lock_folder(const std::string& sim_folder);
// The flock rule both backends share.
DeviceLockAttempt lock_file_exclusively(const std::string& path);

}  // namespace hvx::platform
