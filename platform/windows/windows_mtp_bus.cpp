// MTP players on Windows: a bus that lists no devices.
//
// The system's road to a player's vendor operations is Windows Media Device
// Manager, whose authenticated channel needs an application certificate and
// private key issued for the program and built into it; the kit ships no
// such secret. The Portable Devices API can send the same operations
// without one, but the toolchain has no declarations for its interfaces and
// nothing here can exercise them. Players are therefore reached in their
// mass-storage, recovery and HID modes only, and the updater is told why.

#include "platform/windows/windows_backend.h"

namespace hvx::platform::windows {

namespace {

class WindowsMtpBus : public MtpBus {
public:
    std::string name() const override { return "windows"; }
    bool available(std::string& why) override {
        why = "MTP players are not supported on Windows by this build: connect the player in its "
              "mass-storage or recovery mode";
        return false;
    }
    std::vector<MtpDeviceInfo> devices() override { return {}; }
    std::unique_ptr<MtpDevice> open(const MtpDeviceInfo&) override { return nullptr; }
};

}  // namespace

std::unique_ptr<MtpBus> make_windows_mtp_bus() { return std::make_unique<WindowsMtpBus>(); }

}  // namespace hvx::platform::windows
