/*
 * Keeps the process-wide platform backend behind a mutex, builds it on first use and lets it be
 * swapped. A non-empty HVX_SIM selects the virtual backend, anything else the native one. The
 * problem check tests the variable the same way, so it reports on the backend that would be
 * chosen.
 */
#include "platform/platform.h"

#include "platform/native.h"
#include "platform/recording/recording_session.h"
#include "platform/virtual/virtual_device_bus.h"

#include <cstdlib>
#include <ctime>
#include <mutex>

namespace hvx::platform {

namespace {
std::mutex g_mutex;
std::unique_ptr<Platform> g_platform;
}  // namespace

std::int32_t Platform::time_zone_bias_minutes() {
    // tzset() fills `timezone` with the standard offset in seconds west of UTC.
    static std::mutex tz_lock;
    std::lock_guard lock(tz_lock);
    ::tzset();
    // For UTC-5, timezone is 18000, which gives a bias of 300 minutes.
    return std::int32_t(::timezone / 60);
}

std::unique_ptr<Platform> make_platform_from_environment() {
    const char* folder = std::getenv("HVX_SIM");
    return recorded(folder && *folder ? make_virtual_platform(folder) : make_native_platform(), record_platform);
}

EnvironmentProblems environment_problems() {
    EnvironmentProblems problems;
    if (const char* folder = std::getenv("HVX_SIM"); folder && *folder) {
        VirtualBusProblems bus = virtual_bus_problems(folder);
        problems.error = bus.folder_error;
        problems.warnings = bus.unreadable;
    } else {
        problems.warnings = native_access_problems();
    }
    // A folder error takes precedence; the recording is asked about only without one.
    if (problems.error.empty())
        problems.error = recording_problem();
    return problems;
}

Platform& current() {
    std::lock_guard lock(g_mutex);
    if (!g_platform)
        g_platform = make_platform_from_environment();
    return *g_platform;
}

std::unique_ptr<Platform> install(std::unique_ptr<Platform> platform) {
    std::lock_guard lock(g_mutex);
    std::swap(g_platform, platform);
    return platform;
}

}  // namespace hvx::platform
