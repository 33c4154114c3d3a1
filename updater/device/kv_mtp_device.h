#pragma once
// The player running its normal firmware as an MTP device, found by its
// manufacturer name (case ignored, trailing blanks stripped) and its USB
// vendor and product ids, and the five vendor operations the updater sends
// it. A response other than OK (0x2001) is -5.

#include "updater/app/kv_version_info.h"
#include "updater/device/kv_device.h"

#include <cstdint>
#include <memory>
#include <string>

namespace hvx::platform {
class MtpBus;
class MtpDevice;
}  // namespace hvx::platform

namespace hvx::updater {

class CKvMtpDevice : public CKvDevice {
public:
    static constexpr std::uint16_t kEraseBootManager = 0x97F2;
    static constexpr std::uint16_t kChipReset = 0x97F1;
    static constexpr std::uint16_t kResetToRecovery = 0x97F3;
    static constexpr std::uint16_t kResetToUpdater = 0x97F4;
    static constexpr std::uint16_t kGetUpdaterNandVersion = 0x97F5;

    // Looks for the device at once; IsOpen() tells whether it was found.
    CKvMtpDevice(CKvUpdater* updater, const std::string& manufacturer, std::uint16_t vendorId, std::uint16_t productId,
                 platform::MtpBus* bus = nullptr);
    ~CKvMtpDevice() override;

    bool IsOpen() const { return device_ != nullptr; }
    int ResetToRecovery();
    // Both operations, results ignored; 1.
    int EraseBootManagerAndChipReset();
    int ResetToUpdater();
    // The updater version kept in the player's NAND (drive tag 0xFE).
    int GetUpdaterNandVersion(CKvVersionInfo& version);

    // The manufacturer rule: trailing blanks stripped, case ignored.
    static bool ManufacturerMatches(const std::string& reported, const std::string& wanted);

private:
    int Send(std::uint16_t code, const std::vector<std::uint32_t>& params, std::vector<std::uint32_t>* response = nullptr);

    std::unique_ptr<platform::MtpDevice> device_;
};

}  // namespace hvx::updater
