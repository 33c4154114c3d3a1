#pragma once
// Arrival and removal of devices, reported from a watcher thread. Receivers
// that touch windows must hand the event over to their own thread.

#include <functional>

namespace hvx::platform {

enum class DeviceChange { Arrival, RemoveComplete };

class DeviceNotifier {
public:
    using Callback = std::function<void(DeviceChange)>;
    virtual ~DeviceNotifier() = default;
    // One subscriber; replaces any earlier one. Stops with stop() or destruction.
    virtual void start(Callback callback) = 0;
    virtual void stop() = 0;
};

}  // namespace hvx::platform
