#include "platform/file_preference_store.h"
#include "platform/native.h"
#include "platform/platform.h"
#include "platform/virtual/virtual_device_bus.h"

#include <mutex>

namespace hvx::platform {

namespace {

// Devices come from the simulator folder. Preferences are the folder store
// under HVX_REGISTRY (demos and tests), otherwise the system's own store,
// opened only when first asked for.
class VirtualPlatform : public Platform {
public:
    explicit VirtualPlatform(const std::string& folder) : drives_(folder), notifier_(folder) {
        if (auto root = FilePreferenceStore::root_from_environment())
            folder_store_ = FilePreferenceStore::under_root(*root);
    }

    std::string name() const override { return "virtual"; }
    PreferenceStore& preferences() override {
        if (folder_store_)
            return *folder_store_;
        std::lock_guard lock(native_mutex_);
        if (!native_)
            native_ = make_native_platform();
        return native_->preferences();
    }
    DriveView& drives() override { return drives_; }
    DeviceNotifier& device_notifier() override { return notifier_; }

private:
    std::unique_ptr<FilePreferenceStore> folder_store_;
    std::mutex native_mutex_;
    std::unique_ptr<Platform> native_;
    VirtualDriveView drives_;
    VirtualDeviceNotifier notifier_;
};

}  // namespace

std::unique_ptr<Platform> make_virtual_platform(const std::string& folder) {
    return std::make_unique<VirtualPlatform>(folder);
}

}  // namespace hvx::platform
