#pragma once
// The operating-system seam. One backend is chosen once per process: the
// virtual device bus when HVX_SIM names a folder, the native backend
// (platform/native.h) otherwise.

#include "platform/device_notifier.h"
#include "platform/drive_view.h"
#include "platform/preference_store.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hvx::platform {

class Platform {
public:
    virtual ~Platform() = default;
    virtual std::string name() const = 0;
    virtual PreferenceStore& preferences() = 0;
    virtual DriveView& drives() = 0;
    virtual DeviceNotifier& device_notifier() = 0;
    // The current time, and the standard time-zone bias in minutes
    // (UTC = local time + bias; daylight saving never added).
    virtual std::chrono::system_clock::time_point now() { return std::chrono::system_clock::now(); }
    virtual std::int32_t time_zone_bias_minutes();
};

// The process-wide backend, created on first use.
Platform& current();
// Replaces the process-wide backend (tests, tools). Returns the previous one.
std::unique_ptr<Platform> install(std::unique_ptr<Platform> platform);

// Backend factories.
std::unique_ptr<Platform> make_linux_platform();
std::unique_ptr<Platform> make_virtual_platform(const std::string& folder);
// The backend the environment asks for.
std::unique_ptr<Platform> make_platform_from_environment();
// The Linux backend's devices of the kit this user may not open, each as a
// sentence naming the device node and what to do.
std::vector<std::string> linux_access_problems();
// What is wrong with the environment's choice of backend: `error` when the
// program cannot work (HVX_SIM names no folder), `warnings` for devices that
// will be missing (a device file that cannot be read; on Linux, a recorder's
// device node this user may not open). Programs print these
// at start and stop on an error.
struct EnvironmentProblems {
    std::string error;
    std::vector<std::string> warnings;
};
EnvironmentProblems environment_problems();

}  // namespace hvx::platform
