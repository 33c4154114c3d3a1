#pragma once
// The device objects of the updater's search and the surroundings they are
// made in. The updater owns one set; tests and tools may point its members
// at other buses, drive views, clocks or a system class before a search.

#include "updater/app/kv_updater.h"
#include "updater/device/kv_boot_device.h"
#include "updater/device/kv_hid_device.h"
#include "updater/device/kv_mtp_device.h"
#include "updater/device/kv_recovery_dev.h"
#include "updater/device/kv_usb_msc_dev.h"

#include <filesystem>
#include <memory>

namespace hvx::platform {
class Clock;
class DriveView;
class MtpBus;
}  // namespace hvx::platform

namespace hvx::updater {

struct KvSearchDevices {
    std::unique_ptr<CKvMtpDevice> mtp;
    std::unique_ptr<CKvUsbMscDev> msc;
    std::unique_ptr<CKvRecoveryDev> rec;
    std::unique_ptr<CKvHidDevice> hid;

    // Surroundings; null members mean the platform's.
    KvMscOptions mscOptions;
    KvBootOptions bootOptions;
    platform::MtpBus* mtpBus = nullptr;
    platform::Clock* clock = nullptr;
    // Where the update road's device locks live; empty: the platform's
    // place (a rig's own bus gives its folder, as HVX_SIM would).
    std::filesystem::path lockFolder;
};

}  // namespace hvx::updater
