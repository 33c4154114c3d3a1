// MTP players on Windows.

#include "platform/windows/windows_backend.h"

namespace hvx::platform::windows {

namespace {

class WindowsMtpBus : public MtpBus {
public:
    std::string name() const override { return "windows"; }
    bool available(std::string& why) override {
        why = "MTP devices are not supported by this Windows build";
        return false;
    }
    std::vector<MtpDeviceInfo> devices() override { return {}; }
    std::unique_ptr<MtpDevice> open(const MtpDeviceInfo&) override { return nullptr; }
};

}  // namespace

std::unique_ptr<MtpBus> make_windows_mtp_bus() { return std::make_unique<WindowsMtpBus>(); }

}  // namespace hvx::platform::windows
