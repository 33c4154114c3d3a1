#pragma once
// An eventfd a watcher thread polls beside its real descriptors, so that
// stopping it never waits for a timeout.

namespace hvx::platform {

class WakeupSignal {
public:
    WakeupSignal();
    ~WakeupSignal();
    WakeupSignal(const WakeupSignal&) = delete;
    WakeupSignal& operator=(const WakeupSignal&) = delete;

    // -1 when no eventfd could be made: pollers then fall back to a timeout.
    int fd() const { return fd_; }
    void signal();

private:
    int fd_;
};

}  // namespace hvx::platform
