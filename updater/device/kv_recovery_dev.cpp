/*
 * Opens the player's boot device for recovery and streams the updater image to it. Open drops any
 * earlier port, tries the candidate paths until one opens and then loads the image; Download sends
 * that image packet by packet. Open therefore has to succeed before Download.
 */
#include "updater/device/kv_recovery_dev.h"

#include "platform/boot_devices.h"
#include "updater/app/kv_updater.h"
#include "updater/device/kv_download_reports.h"

#include <vector>

namespace hvx::updater {

namespace {

// Systems that reach the recovery driver through its device-interface class;
// the others only under its numbered names.
bool EnumeratesByClass(int osClass) { return osClass == 4 || osClass == 7 || osClass == 8 || osClass == 9; }

// Names 0 to 99 are tried, and the loop stops at the first that opens.
constexpr int kNumberedNames = 100;

}  // namespace

CKvRecoveryDev::CKvRecoveryDev(CKvUpdater* updater, KvBootOptions options)
    : CKvBootDevice(updater, "CKvRecoveryDev", options) {}

int CKvRecoveryDev::Open() {
    Release();
    path_.clear();
    platform::BootDevices& devices = Devices();
    int osError = 0;
    if (EnumeratesByClass(OsClass())) {
        for (const std::string& path : devices.recovery_interfaces()) {
            port_ = devices.open_recovery(path, osError);
            if (port_) {
                path_ = path;
                break;
            }
        }
    } else {
        for (int n = 0; n < kNumberedNames && !port_; ++n) {
            std::string path = devices.recovery_numbered_path(n);
            port_ = devices.open_recovery(path, osError);
            if (port_)
                path_ = path;
        }
    }
    // With no interface listed, no open was attempted and osError is still 0.
    if (!port_)
        return Fail(-14, osError);
    if (int err = LoadImage(RecoveryImageEntry(*Config())))
        return err;
    ClearLastError();
    return 0;
}

int CKvRecoveryDev::Download() {
    if (!image_ || image_->Size() == 0)
        return Fail(-11);
    std::vector<std::uint8_t> packet(kRecoveryPacketBytes);
    for (const KvPacket& p : RecoveryPackets(image_->Size())) {
        // Cleared for each packet, so a read that fills less than the buffer cannot resend bytes
        // of the packet before.
        std::fill(packet.begin(), packet.end(), 0);
        image_->ReadSpan(p.offset, packet.data(), kRecoveryPacketBytes);
        // Only p.length bytes go out although a full packet was requested from the image: 10000
        // bytes leave as 4096, 4096 and 1808.
        if (int err = WritePacket(std::span(packet.data(), p.length), kWriteTimeout))
            return err;
    }
    ClearLastError();
    return 0;
}

}  // namespace hvx::updater
