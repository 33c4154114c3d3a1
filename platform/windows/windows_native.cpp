// The Windows backend as the native one.
#include "platform/native.h"

#include "platform/windows/windows_access_problems.h"
#include "platform/windows/windows_backend.h"

namespace hvx::platform {

// These functions bind the platform-neutral factory names to the Windows backend; the caller owns
// each returned object.
std::unique_ptr<Platform> make_native_platform() { return windows::make_windows_platform(); }
std::vector<std::string> native_access_problems() { return windows::windows_access_problems(); }
std::unique_ptr<RawDiskProvider> make_native_raw_disks() { return windows::make_windows_raw_disks(); }
std::unique_ptr<UpdaterServices> make_native_updater_services() { return windows::make_windows_updater_services(); }
std::unique_ptr<BootDevices> make_native_boot_devices() { return windows::make_windows_boot_devices(); }
// Gives an object, not null, although it lists no devices: callers get the reason from its
// available().
std::unique_ptr<MtpBus> make_native_mtp_bus() { return windows::make_windows_mtp_bus(); }
std::string native_device_lock_folder() { return windows::windows_device_lock_folder(); }

}  // namespace hvx::platform
