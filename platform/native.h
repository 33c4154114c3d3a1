#pragma once
// The operating system's own backend: each backend folder (linux/, windows/)
// defines every function here, and the build links exactly one of them. The
// shared selection code asks for these when HVX_SIM is not set, so it names
// no operating system.

#include "platform/boot_devices.h"
#include "platform/mtp_bus.h"
#include "platform/platform.h"
#include "platform/raw_disk.h"
#include "platform/updater_services.h"

#include <memory>
#include <string>
#include <vector>

namespace hvx::platform {

std::unique_ptr<Platform> make_native_platform();
// Devices of the kit this user may not open, each as a sentence naming the
// device and what to do.
std::vector<std::string> native_access_problems();
std::unique_ptr<RawDiskProvider> make_native_raw_disks();
std::unique_ptr<UpdaterServices> make_native_updater_services();
std::unique_ptr<BootDevices> make_native_boot_devices();
std::unique_ptr<MtpBus> make_native_mtp_bus();
// Where device locks live when no virtual bus is chosen.
std::string native_device_lock_folder();

}  // namespace hvx::platform
