#pragma once
// A device watcher's thread: the body polls wake_fd() beside its own
// descriptors and returns once running() is false, so stop() never waits
// for a poll timeout.

#include <atomic>
#include <functional>
#include <thread>

namespace hvx::platform {

class WatcherThread {
public:
    WatcherThread() = default;
    ~WatcherThread() { stop(); }
    WatcherThread(const WatcherThread&) = delete;
    WatcherThread& operator=(const WatcherThread&) = delete;

    void start(std::function<void()> body);
    // Wakes the body and waits for it; false when nothing was running.
    bool stop();
    bool running() const { return running_; }
    // -1 when no eventfd could be made: bodies then rely on their poll timeout.
    int wake_fd() const { return wake_fd_; }

private:
    std::atomic<bool> running_{false};
    int wake_fd_ = -1;
    std::thread thread_;
};

}  // namespace hvx::platform
