#pragma once
// Device arrival and removal on Linux, from the kernel's uevents for block
// devices. Where no uevent socket can be opened (some containers), the
// watcher compares the hardware block devices in sysfs once per interval.
// A burst of events read together is reported once: removal first, then
// arrival, as a device that was replaced.

#include "platform/device_notifier.h"
#include "platform/linux/linux_watcher_thread.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace hvx::platform {

struct LinuxNotifierOptions {
    std::filesystem::path sysfs = "/sys";
    bool use_netlink = true;  // false forces the sysfs polling
    std::chrono::milliseconds poll_interval{1000};
};

class LinuxDeviceNotifier : public DeviceNotifier {
public:
    explicit LinuxDeviceNotifier(LinuxNotifierOptions options = {});
    ~LinuxDeviceNotifier() override;
    void start(Callback callback) override;
    // Wakes the watcher and waits for it; no callback runs after it returns.
    void stop() override;
    // True when the running watcher polls sysfs instead of reading uevents.
    bool polling() const { return polling_; }

private:
    void watch_uevents();
    void watch_sysfs(std::set<std::string> known);
    void report(bool removed, bool arrived);
    std::set<std::string> block_device_names() const;

    LinuxNotifierOptions options_;
    Callback callback_;
    int uevent_fd_ = -1;
    std::atomic<bool> polling_{false};
    WatcherThread watcher_;
};

}  // namespace hvx::platform
