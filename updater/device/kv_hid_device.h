#pragma once
// The player's boot ROM as a HID device: the updater image goes out as one
// command report (a bulk-only command block signed "BLTC" announcing the
// image's length) and then data reports of the device's output report
// length, each written within 5000 ms.

#include "updater/device/kv_boot_device.h"

#include <vector>

namespace hvx::updater {

class CKvHidDevice : public CKvBootDevice {
public:
    static constexpr std::chrono::milliseconds kWriteTimeout{5000};

    explicit CKvHidDevice(CKvUpdater* updater, KvBootOptions options = {});

    // 0 (device open, image ready), -70 (no matching HID device), -14 (it
    // cannot be opened, its report descriptor cannot be read, or its output
    // report is too short for the command block), -11, -1, or the image's
    // error.
    int Open();
    // 0, -13, -16, -1, or -11 when no image is held.
    int Download();

    std::size_t OutputReportLength() const { return report_.size(); }

private:
    std::vector<std::uint8_t> report_;
};

}  // namespace hvx::updater
