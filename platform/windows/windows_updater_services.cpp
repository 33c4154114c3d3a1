// Windows backend of the updater services.

#include "platform/windows/windows_backend.h"
#include "platform/windows/windows_text.h"

#include <cerrno>
#include <windows.h>

namespace hvx::platform::windows {

namespace {

class WindowsUpdaterServices : public UpdaterServices {
public:
    std::string name() const override { return "windows"; }
    int os_class() override { return 10; }
    bool is_user_admin() override { return false; }
    std::uint16_t user_default_language() override { return ::GetUserDefaultUILanguage(); }
    std::string os_error_text(int error) override { return win32_error_text(DWORD(error)); }
    InstanceResult acquire_instance(const std::string&, std::unique_ptr<InstanceLock>&, int& os_error) override {
        os_error = ENOTSUP;
        return InstanceResult::Failed;
    }
    bool ask_instance_to_front(const std::string&) override { return false; }
    std::optional<bool> read_autoplay_open() override { return std::nullopt; }
    bool write_autoplay_open(bool) override { return false; }
    bool close_windows_titled(const std::string&) override { return false; }
    std::optional<std::string> unsafe_removal_notice_title() override { return std::nullopt; }
};

}  // namespace

std::unique_ptr<UpdaterServices> make_windows_updater_services() {
    return std::make_unique<WindowsUpdaterServices>();
}

}  // namespace hvx::platform::windows
