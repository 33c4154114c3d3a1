/*
 * Holds the process-wide raw disk provider behind a mutex, so that concurrent first requests build
 * just one. A non-empty HVX_SIM selects the virtual provider, otherwise the native one is made.
 */
#include "platform/raw_disk.h"

#include "platform/native.h"
#include "platform/recording/recording_session.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace hvx::platform {

namespace {
std::mutex g_mutex;
std::unique_ptr<RawDiskProvider> g_provider;
}  // namespace

RawDiskProvider& raw_disks() {
    std::lock_guard lock(g_mutex);
    if (!g_provider) {
        const char* folder = std::getenv("HVX_SIM");
        g_provider = recorded(folder && *folder ? make_virtual_raw_disks(folder) : make_native_raw_disks(),
                              record_raw_disks);
    }
    return *g_provider;
}

std::unique_ptr<RawDisk> RawDiskProvider::open_disk_of_volume(char, int& os_error) {
    os_error = ENOTSUP;
    return nullptr;
}

std::unique_ptr<RawDiskProvider> install_raw_disks(std::unique_ptr<RawDiskProvider> provider) {
    std::lock_guard lock(g_mutex);
    // The old provider leaves through the return value, so references to it stay valid only while
    // the caller keeps it.
    std::swap(g_provider, provider);
    return provider;
}

}  // namespace hvx::platform
