#include "platform/sync.h"

namespace hvx::platform {

Event::Event(Reset mode, bool initially_set) : mode_(mode), signalled_(initially_set) {}

void Event::set() {
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
    }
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
    thread_ = std::thread([done = done_, body = std::move(body)] {
        body();
        done->set();
    });
}

Thread::~Thread() {
    if (thread_.joinable())
        thread_.join();
}

bool Thread::wait_for(std::chrono::milliseconds timeout) {
    if (!thread_.joinable())
        return true;
    if (done_->wait(timeout)) {
        thread_.join();
        return true;
    }
    thread_.detach();
    return false;
}

}  // namespace hvx::platform
