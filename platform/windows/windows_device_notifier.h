#pragma once
// Device arrival and removal from WM_DEVICECHANGE, received by a hidden
// message-only window on its own thread.

#include "platform/device_notifier.h"

#include <memory>

namespace hvx::platform::windows {

class WindowsDeviceNotifier : public DeviceNotifier {
public:
    WindowsDeviceNotifier();
    ~WindowsDeviceNotifier() override;
    void start(Callback callback) override;
    void stop() override;

private:
    struct Thread;
    std::unique_ptr<Thread> thread_;
};

}  // namespace hvx::platform::windows
