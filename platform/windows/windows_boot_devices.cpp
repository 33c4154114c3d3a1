// The player's boot ROM on Windows: the recovery-class device and HID devices.

#include "platform/windows/windows_backend.h"

#include <cerrno>

namespace hvx::platform::windows {

namespace {

class WindowsBootDevices : public BootDevices {
public:
    std::string name() const override { return "windows"; }
    std::vector<std::string> recovery_interfaces() override { return {}; }
    std::string recovery_numbered_path(int) override { return {}; }
    std::unique_ptr<DownloadPort> open_recovery(const std::string&, int& os_error) override {
        os_error = ENOTSUP;
        return nullptr;
    }
    std::vector<HidInterface> hid_interfaces() override { return {}; }
    std::unique_ptr<DownloadPort> open_hid(const std::string&, std::vector<std::uint8_t>&, int& os_error) override {
        os_error = ENOTSUP;
        return nullptr;
    }
    bool access_rule_installed(std::string& where) override {
        where.clear();
        return false;
    }
};

}  // namespace

std::unique_ptr<BootDevices> make_windows_boot_devices() { return std::make_unique<WindowsBootDevices>(); }

}  // namespace hvx::platform::windows
