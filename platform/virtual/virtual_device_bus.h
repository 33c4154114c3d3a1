#pragma once
// The virtual backend's view of a simulator folder: drives are the plugged
// virtual devices, volumes talk to their simulated device side, and a watcher
// thread reports devices appearing and disappearing.

#include "platform/device_notifier.h"
#include "platform/drive_view.h"
#include "platform/folder_watch.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <thread>

namespace hvx::sim {
class SimFolder;
}

namespace hvx::platform {

// What is wrong with a simulator folder, one sentence each: a folder that does
// not exist (an error: nothing could ever be found there) and device files
// that cannot be read (those devices are missing from the bus).
struct VirtualBusProblems {
    std::string folder_error;
    std::vector<std::string> unreadable;
};
VirtualBusProblems virtual_bus_problems(const std::filesystem::path& folder);

class VirtualDriveView : public DriveView {
public:
    explicit VirtualDriveView(std::filesystem::path folder);
    ~VirtualDriveView() override;

    DriveType drive_type(char letter) override;
    std::optional<std::filesystem::path> root_folder(char letter) override;
    std::unique_ptr<Volume> open_volume(char letter) override;
    std::vector<char> letters() override;

private:
    std::unique_ptr<sim::SimFolder> folder_;
};

class VirtualDeviceNotifier : public DeviceNotifier {
public:
    explicit VirtualDeviceNotifier(std::filesystem::path folder);
    ~VirtualDeviceNotifier() override;
    void start(Callback callback) override;
    void stop() override;

private:
    void watch();
    // Compares the plugged set with the last one and reports the difference.
    void rescan();

    std::filesystem::path folder_;
    Callback callback_;
    std::map<std::string, std::string> plugged_;  // device name -> description text
    std::unique_ptr<FolderWatch> watch_;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

}  // namespace hvx::platform
