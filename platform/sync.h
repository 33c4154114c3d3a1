#pragma once
// Events and worker threads with bounded waits.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace hvx::platform {

// A signalled/non-signalled flag. A manual-reset event stays signalled until
// reset; an auto-reset event releases one waiter and resets itself.
class Event {
public:
    enum class Reset { Manual, Auto };
    explicit Event(Reset mode, bool initially_set = false);
    void set();
    void reset();
    bool is_set() const;
    // True when the event was signalled within the timeout.
    bool wait(std::chrono::milliseconds timeout);
    void wait();

private:
    Reset mode_;
    bool signalled_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
};

// A thread that can be waited for with a timeout. One still running when its
// Thread object goes away is left to finish on its own (detached) rather than
// blocking the owner.
class Thread {
public:
    Thread() = default;
    explicit Thread(std::function<void()> body);
    Thread(Thread&&) = default;
    Thread& operator=(Thread&&) = default;
    ~Thread();

    bool joinable() const { return thread_.joinable(); }
    std::thread::id id() const { return thread_.get_id(); }
    // True when the thread ended within the timeout (and was joined).
    bool wait_for(std::chrono::milliseconds timeout);

private:
    std::shared_ptr<Event> done_;
    std::thread thread_;
};

}  // namespace hvx::platform
