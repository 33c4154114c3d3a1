#include "platform/linux/linux_preference_store.h"
#include "platform/platform.h"

namespace hvx::platform {

namespace {

// Removable block devices and uevents are not wired in yet: this view reports
// no drives and the notifier stays silent.
class LinuxDriveView : public DriveView {
public:
    DriveType drive_type(char) override { return DriveType::NoRootDir; }
    std::optional<std::filesystem::path> root_folder(char) override { return std::nullopt; }
    std::unique_ptr<Volume> open_volume(char) override { return nullptr; }
    std::vector<char> letters() override { return {}; }
};

class LinuxDeviceNotifier : public DeviceNotifier {
public:
    void start(Callback) override {}
    void stop() override {}
};

class LinuxPlatform : public Platform {
public:
    LinuxPlatform() : preferences_(FilePreferenceStore::from_environment()) {}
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
