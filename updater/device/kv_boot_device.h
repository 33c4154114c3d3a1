#pragma once
// What the recovery-class and the HID download devices share: the updater
// image they load from the drive table, the open download channel, and
// writing one packet with its time limit. A player's boot ROM takes exactly
// one thing, the updater image; nothing is read back.

#include "updater/app/kv_fw_component.h"
#include "updater/device/kv_device.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace hvx::platform {
class BootDevices;
class DownloadPort;
}  // namespace hvx::platform

namespace hvx::updater {

struct KvBootOptions {
    // Default: the platform's boot devices and operating-system class.
    platform::BootDevices* devices = nullptr;
    std::optional<int> osClass;
};

class CKvBootDevice : public CKvDevice {
public:
    ~CKvBootDevice() override;
    // Drops the image and closes the channel; 0.
    int Release();

    const std::string& DevicePath() const { return path_; }
    const CKvFwComponent* Image() const { return image_.get(); }

protected:
    CKvBootDevice(CKvUpdater* updater, std::string objectName, KvBootOptions options);

    platform::BootDevices& Devices() const;
    int OsClass() const;
    // Loads drive-table entry `index` as the image: 0, -11 (no entry, no
    // file, or a file without a binary header), -1 or the component's error.
    int LoadImage(std::uint8_t index);
    // One packet, waited for: 0, -13 (failed or short) or -16 (timed out,
    // the pending transfer cancelled).
    int WritePacket(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout);

    std::unique_ptr<platform::DownloadPort> port_;
    std::unique_ptr<CKvFwComponent> image_;
    std::string path_;

private:
    KvBootOptions options_;
};

}  // namespace hvx::updater
