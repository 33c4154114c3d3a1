/*
 * Finds the player's boot ROM among the HID interfaces and sends it the updater image in output
 * reports. Open picks the interface, loads the image and sizes the report buffer from the device's
 * own descriptor. Download depends on that state: it reuses the one buffer for the command report
 * and then for each data report, and stops at the first write that fails.
 */
#include "updater/device/kv_hid_device.h"

#include "platform/boot_devices.h"
#include "updater/app/kv_updater.h"
#include "updater/device/kv_download_reports.h"
#include "updater/device/kv_hid_descriptor.h"

#include <new>

namespace hvx::updater {

CKvHidDevice::CKvHidDevice(CKvUpdater* updater, KvBootOptions options)
    : CKvBootDevice(updater, "CKvHidDevice", options) {}

int CKvHidDevice::Open() {
    Release();
    report_.clear();
    path_.clear();
    platform::BootDevices& devices = Devices();
    std::vector<std::uint8_t> descriptor;
    bool matched = false;
    int osError = 0;
    // Goes on to the next matching interface when one does not open. `matched` keeps the two
    // failures apart: -70 when no name matched, -14 when none of the matches could be opened.
    for (const platform::HidInterface& hid : devices.hid_interfaces()) {
        if (!IsPlayerHidInterface(hid.name))
            continue;
        matched = true;
        port_ = devices.open_hid(hid.path, descriptor, osError);
        if (port_) {
            path_ = hid.path;
            break;
        }
    }
    if (!matched)
        return Fail(-70);
    if (!port_)
        return Fail(-14, osError);
    if (int err = LoadImage(HidImageEntry(*Config())))
        return err;
    // A report too short for the command block could never start the
    // download: refused here, before anything is written.
    std::optional<std::size_t> length = HidOutputReportLength(descriptor);
    if (!length || *length < kMinHidReportBytes) {
        image_.reset();
        return Fail(-14);
    }
    try {
        report_.assign(*length, 0);
    } catch (const std::bad_alloc&) {
        return Fail(-1);
    }
    ClearLastError();
    return 0;
}

int CKvHidDevice::Download() {
    if (!image_ || image_->Size() == 0 || report_.size() < kMinHidReportBytes)
        return Fail(-11);
    const std::size_t L = report_.size();
    std::vector<std::uint8_t> span;
    try {
        // One byte of the report is the report id, so L - 1 bytes are left for the image.
        span.assign(L - 1, 0);
    } catch (const std::bad_alloc&) {
        return Fail(-1);
    }
    const std::size_t N = image_->Size();
    BuildHidCommandReport(report_, static_cast<std::uint32_t>(N));
    if (int err = WritePacket(report_, kWriteTimeout))
        return err;
    const std::size_t reports = HidDataReportCount(N, L);
    for (std::size_t k = 0; k < reports; ++k) {
        // With L = 65, report k = 2 reads 64 bytes from image offset 128. The length asked for is
        // the same on every round, the last included.
        image_->ReadSpan((L - 1) * k, span.data(), L - 1);
        BuildHidDataReport(report_, span);
        if (int err = WritePacket(report_, kWriteTimeout))
            return err;
    }
    ClearLastError();
    return 0;
}

}  // namespace hvx::updater
