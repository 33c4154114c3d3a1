/*
 * Declares the functions through which the Windows implementations are reached without exposing
 * their classes: each factory returns an interface pointer that the caller owns, and
 * windows_device_lock_folder returns a plain string.
 */
#pragma once
// The Windows backend's factories; windows_native.cpp makes them the native ones.

#include "platform/boot_devices.h"
#include "platform/mtp_bus.h"
#include "platform/platform.h"
#include "platform/raw_disk.h"
#include "platform/updater_services.h"

#include <memory>
#include <string>

namespace hvx::platform::windows {

std::unique_ptr<Platform> make_windows_platform();
std::unique_ptr<RawDiskProvider> make_windows_raw_disks();
std::unique_ptr<UpdaterServices> make_windows_updater_services();
std::unique_ptr<BootDevices> make_windows_boot_devices();
std::unique_ptr<MtpBus> make_windows_mtp_bus();
std::string windows_device_lock_folder();

}  // namespace hvx::platform::windows
