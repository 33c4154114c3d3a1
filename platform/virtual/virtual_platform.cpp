#include "platform/linux/linux_preference_store.h"
#include "platform/platform.h"
#include "platform/virtual/virtual_device_bus.h"

namespace hvx::platform {

namespace {

// Devices come from the simulator folder; preferences are the same file store
// the Linux backend uses (HVX_REGISTRY points it elsewhere for demos and tests).
class VirtualPlatform : public Platform {
public:
    explicit VirtualPlatform(const std::string& folder)
        : preferences_(FilePreferenceStore::from_environment()), drives_(folder), notifier_(folder) {}

    std::string name() const override { return "virtual"; }
    PreferenceStore& preferences() override { return *preferences_; }
    DriveView& drives() override { return drives_; }
    DeviceNotifier& device_notifier() override { return notifier_; }

private:
    std::unique_ptr<FilePreferenceStore> preferences_;
    VirtualDriveView drives_;
    VirtualDeviceNotifier notifier_;
};

}  // namespace

std::unique_ptr<Platform> make_virtual_platform(const std::string& folder) {
    return std::make_unique<VirtualPlatform>(folder);
}

}  // namespace hvx::platform
