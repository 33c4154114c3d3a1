/*
 * Builds events from a flag, a mutex and a condition variable, and threads that set such an event
 * once their body returns, which is what makes a bounded wait possible before join.
 */
#include "platform/sync.h"

namespace hvx::platform {

Event::Event(Reset mode, bool initially_set) : mode_(mode), signalled_(initially_set) {}

void Event::set() {
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    // One signal satisfies a single auto-reset waiter, so waking the others would be wasted.
    if (mode_ == Reset::Manual)
        cv_.notify_all();
    else
        cv_.notify_one();
}

void Event::reset() {
    std::lock_guard lock(mutex_);
    signalled_ = false;
}

bool Event::is_set() const {
    std::lock_guard lock(mutex_);
    return signalled_;
}

bool Event::wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, timeout, [this] { return signalled_; }))
        return false;
    // Cleared under the lock the wait returned with, so two waiters cannot take the same signal.
    if (mode_ == Reset::Auto)
        signalled_ = false;
    return true;
}

void Event::wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return signalled_; });
    if (mode_ == Reset::Auto)
        signalled_ = false;
}

Thread::Thread(std::function<void()> body) : done_(std::make_shared<Event>(Event::Reset::Manual)) {
    // The lambda shares ownership of the event, which therefore outlives a Thread object that
    // detached.
    thread_ = std::thread([done = done_, body = std::move(body)] {
        body();
        done->set();
    });
}

Thread::~Thread() {
    if (!thread_.joinable())
        return;
    // A thread still running here was given up on: let it finish on its own.
    if (done_->is_set())
        thread_.join();
    else
        thread_.detach();
}

bool Thread::wait_for(std::chrono::milliseconds timeout) {
    if (!thread_.joinable())
        return true;
    if (!done_->wait(timeout))
        return false;  // still joinable: a later wait can still collect it
    thread_.join();
    return true;
}

}  // namespace hvx::platform
