#pragma once
// Recording this process's device traffic: when HVX_RECORD names a file
// (the programs' --record sets it), the device services the environment
// hands out are wrapped in recorders that write every request and its
// answer there. HVX_RECORD_DATA=1 keeps the bytes of sector reads and
// writes too; otherwise they are kept as digests, being the user's data.

#include "platform/boot_devices.h"
#include "platform/mtp_bus.h"
#include "platform/platform.h"
#include "platform/raw_disk.h"
#include "platform/recording/recording_log.h"

#include <memory>
#include <string>

namespace hvx::platform {

// The process's recording, opened on first use; null when none is asked for
// or when it cannot be opened (then recording_problem() says why).
std::shared_ptr<recording::Log> active_recording();
std::string recording_problem();
// A program's --record FILE: the same as HVX_RECORD=FILE, to be given before
// the program first uses a device service. False when the system refuses it.
bool record_to(const std::string& path);

// The recorders around each service.
std::unique_ptr<Platform> record_platform(std::unique_ptr<Platform> inner, std::shared_ptr<recording::Log> log);
std::unique_ptr<RawDiskProvider> record_raw_disks(std::unique_ptr<RawDiskProvider> inner,
                                                  std::shared_ptr<recording::Log> log);
std::unique_ptr<BootDevices> record_boot_devices(std::unique_ptr<BootDevices> inner, std::shared_ptr<recording::Log> log);
std::unique_ptr<MtpBus> record_mtp_bus(std::unique_ptr<MtpBus> inner, std::shared_ptr<recording::Log> log);

// `inner`, wrapped when this process records.
template <typename T, typename Wrap>
std::unique_ptr<T> recorded(std::unique_ptr<T> inner, Wrap wrap) {
    if (auto log = active_recording())
        return wrap(std::move(inner), std::move(log));
    return inner;
}

}  // namespace hvx::platform
