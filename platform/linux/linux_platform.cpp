/*
 * Bundles the Linux preferences, drives and device notifier in one Platform object that owns them,
 * so the references it hands out last only as long as it does. The preference store is made once,
 * at construction, and kept for the object's life.
 */
#include "platform/linux/linux_device_notifier.h"
#include "platform/linux/linux_drive_view.h"
#include "platform/linux/linux_preference_store.h"
#include "platform/platform.h"

namespace hvx::platform {

namespace {

class LinuxPlatform : public Platform {
public:
    LinuxPlatform() : preferences_(linux_preference_store_from_environment()) {}
    std::string name() const override { return "linux"; }
    PreferenceStore& preferences() override { return *preferences_; }
    DriveView& drives() override { return drives_; }
    DeviceNotifier& device_notifier() override { return notifier_; }

private:
    std::unique_ptr<FilePreferenceStore> preferences_;
    LinuxDriveView drives_;
    LinuxDeviceNotifier notifier_;
};

}  // namespace

std::unique_ptr<Platform> make_linux_platform() { return std::make_unique<LinuxPlatform>(); }

}  // namespace hvx::platform
