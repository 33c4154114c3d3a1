/*
 * Keeps at most one image and one port for a download. Loading replaces the image, packets go out
 * through the port, and release drops both. Failures pass through Fail, and port_ must be set
 * before the first packet is written.
 */
#include "updater/device/kv_boot_device.h"

#include "platform/boot_devices.h"
#include "platform/updater_services.h"
#include "updater/app/kv_updater.h"
#include "updater/device/kv_download_reports.h"

#include <new>

namespace hvx::updater {

CKvBootDevice::CKvBootDevice(CKvUpdater* updater, std::string objectName, KvBootOptions options)
    : CKvDevice(updater, std::move(objectName)), options_(options) {}

// Defined here because the header only forward-declares DownloadPort, and unique_ptr needs the
// full type to delete it.
CKvBootDevice::~CKvBootDevice() { Release(); }

int CKvBootDevice::Release() {
    image_.reset();
    port_.reset();
    return 0;
}

platform::BootDevices& CKvBootDevice::Devices() const {
    return options_.devices ? *options_.devices : platform::boot_devices();
}

int CKvBootDevice::OsClass() const {
    return options_.osClass ? *options_.osClass : platform::updater_services().os_class();
}

int CKvBootDevice::LoadImage(std::uint8_t index) {
    // The old image goes first, so a failed load leaves Image() null instead of the previous
    // entry's image.
    image_.reset();
    // Without an image entry nothing can be downloaded: the device is left alone.
    if (index == kNoEntry)
        return Fail(-11);
    std::unique_ptr<CKvFwComponent> image(new (std::nothrow) CKvFwComponent(Updater(), index, Updater()->Language()));
    if (!image)
        return Fail(-1);
    if (int err = image->GetLastError())
        return Fail(err, image->GetLastOsError());
    // Only a binary image can be started by the ROM (an empty file has no header either).
    if (image->Kind() == CKvFwComponent::kKindText)
        return Fail(-11);
    // Kept only after all checks have passed; on the returns above, the local pointer frees the
    // component.
    image_ = std::move(image);
    return 0;
}

int CKvBootDevice::WritePacket(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout) {
    if (!port_)
        return Fail(-13);
    platform::WriteResult r = port_->write(bytes, timeout);
    switch (r.status) {
    case platform::WriteStatus::Done:
        // Done alone is not enough: 500 bytes written of a 512-byte packet give -13.
        return r.written == bytes.size() ? 0 : Fail(-13, r.os_error);
    case platform::WriteStatus::TimedOut:
        return Fail(-16, r.os_error);
    default:
        return Fail(-13, r.os_error);
    }
}

}  // namespace hvx::updater
