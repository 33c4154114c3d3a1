// The Linux backend as the native one.
#include "platform/native.h"

#include "platform/device_lock.h"

namespace hvx::platform {

// The native names forward to their Linux counterparts, so callers need no platform branch; the
// factories hand ownership to the caller.
std::unique_ptr<Platform> make_native_platform() { return make_linux_platform(); }
// Looks at the default system paths through a temporary LinuxDriveView, so it needs no Platform
// object and shares no letters with one.
std::vector<std::string> native_access_problems() { return linux_access_problems(); }
std::unique_ptr<RawDiskProvider> make_native_raw_disks() { return make_linux_raw_disks(); }
std::unique_ptr<UpdaterServices> make_native_updater_services() { return make_linux_updater_services(); }
std::unique_ptr<BootDevices> make_native_boot_devices() { return make_linux_boot_devices(); }
std::unique_ptr<MtpBus> make_native_mtp_bus() { return make_linux_mtp_bus(); }
std::string native_device_lock_folder() { return linux_device_lock_folder(); }

}  // namespace hvx::platform
