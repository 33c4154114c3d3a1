#include "platform/windows/windows_device_notifier.h"

namespace hvx::platform::windows {

struct WindowsDeviceNotifier::Thread {};

WindowsDeviceNotifier::WindowsDeviceNotifier() = default;
WindowsDeviceNotifier::~WindowsDeviceNotifier() { stop(); }
void WindowsDeviceNotifier::start(Callback) {}
void WindowsDeviceNotifier::stop() { thread_.reset(); }

}  // namespace hvx::platform::windows
