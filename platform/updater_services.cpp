/*
 * Holds the updater's one process-wide services backend, made under a mutex on first use from
 * HVX_SIM.
 */
#include "platform/updater_services.h"

#include "platform/native.h"

#include <cstdlib>
#include <mutex>

namespace hvx::platform {

namespace {
std::mutex g_services_mutex;
std::unique_ptr<UpdaterServices> g_services;
}  // namespace

std::unique_ptr<UpdaterServices> make_updater_services_from_environment() {
    // HVX_SIM set to an empty string counts as unset.
    if (const char* folder = std::getenv("HVX_SIM"); folder && *folder)
        return make_virtual_updater_services(folder);
    return make_native_updater_services();
}

UpdaterServices& updater_services() {
    std::lock_guard lock(g_services_mutex);
    if (!g_services)
        g_services = make_updater_services_from_environment();
    return *g_services;
}

std::unique_ptr<UpdaterServices> install_updater_services(std::unique_ptr<UpdaterServices> services) {
    std::lock_guard lock(g_services_mutex);
    // The old backend goes back to the caller, null if none was made; references from
    // updater_services() die with it.
    std::swap(g_services, services);
    return services;
}

}  // namespace hvx::platform
