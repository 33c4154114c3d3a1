// The Windows platform: the registry, the drive letters and device
// notifications.

#include "platform/windows/windows_backend.h"
#include "platform/windows/windows_device_notifier.h"
#include "platform/windows/windows_drive_view.h"
#include "platform/windows/windows_preference_store.h"
#include "platform/windows/windows_time_zone.h"

#include <windows.h>

namespace hvx::platform::windows {

namespace {

class WindowsPlatform : public Platform {
public:
    std::string name() const override { return "windows"; }
    PreferenceStore& preferences() override { return preferences_; }
    DriveView& drives() override { return drives_; }
    DeviceNotifier& device_notifier() override { return notifier_; }

    // The system's own standard bias; the C library's tzset() would follow
    // TZ, which Windows programs do not set.
    std::int32_t time_zone_bias_minutes() override {
        TIME_ZONE_INFORMATION zone{};
        const DWORD result = ::GetTimeZoneInformation(&zone);
        return standard_bias_minutes(zone, result).value_or(Platform::time_zone_bias_minutes());
    }

private:
    RegistryPreferenceStore preferences_;
    WindowsDriveView drives_;
    WindowsDeviceNotifier notifier_;
};

}  // namespace

std::unique_ptr<Platform> make_windows_platform() { return std::make_unique<WindowsPlatform>(); }

}  // namespace hvx::platform::windows
