// Process-wide selection of the boot-device and MTP backends.
#include "platform/boot_devices.h"
#include "platform/mtp_bus.h"
#include "platform/native.h"
#include "platform/recording/recording_session.h"

#include <cstdlib>
#include <mutex>

namespace hvx::platform {

namespace {

// Read when a backend is made, so a later change of HVX_SIM leaves an existing backend as it is;
// an empty value counts as unset.
const char* sim_folder() {
    const char* folder = std::getenv("HVX_SIM");
    return folder && *folder ? folder : nullptr;
}

// One process-wide backend, made on first use.
template <typename T>
struct Slot {
    T& get(std::unique_ptr<T> (*make)()) {
        // Making the backend under the lock keeps two first callers from each making one. `make`
        // must not come back to the same slot, as the mutex is not recursive.
        std::lock_guard lock(mutex);
        if (!value)
            value = make();
        return *value;
    }
    // Hands back the former backend, null if none was made yet; references given out by get() last
    // only as long as it does. Installing null makes the next get() build a fresh one.
    std::unique_ptr<T> replace(std::unique_ptr<T> next) {
        std::lock_guard lock(mutex);
        std::swap(value, next);
        return next;
    }
    std::mutex mutex;
    std::unique_ptr<T> value;
};

Slot<BootDevices> g_boot;
Slot<MtpBus> g_mtp;

}  // namespace

std::unique_ptr<BootDevices> make_boot_devices_from_environment() {
    const char* folder = sim_folder();
    return recorded(folder ? make_virtual_boot_devices(folder) : make_native_boot_devices(), record_boot_devices);
}

std::unique_ptr<MtpBus> make_mtp_bus_from_environment() {
    const char* folder = sim_folder();
    return recorded(folder ? make_virtual_mtp_bus(folder) : make_native_mtp_bus(), record_mtp_bus);
}

BootDevices& boot_devices() { return g_boot.get(make_boot_devices_from_environment); }

std::unique_ptr<BootDevices> install_boot_devices(std::unique_ptr<BootDevices> devices) {
    return g_boot.replace(std::move(devices));
}

MtpBus& mtp_bus() { return g_mtp.get(make_mtp_bus_from_environment); }

std::unique_ptr<MtpBus> install_mtp_bus(std::unique_ptr<MtpBus> bus) { return g_mtp.replace(std::move(bus)); }

}  // namespace hvx::platform
