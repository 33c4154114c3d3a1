#include "setup_tool/link/observer.h"

namespace hvx::setup {

observer::observer(void* handler_context, handler_function handler)
    : handler_context_(handler_context), handler_(handler) {}

observer::~observer() {
    if (!given_up_)
        wait_worker(std::chrono::seconds(10));
    if (!given_up_)
        release_all();  // an overrunning worker may still be reading the queue
}

void observer::enqueue(message* m) {
    {
        std::lock_guard guard(queue_lock_);
        queue_.push_back(m);
    }
    queue_signal_.notify_one();
}

void observer::release_front() {
    message* front;
    {
        std::lock_guard guard(queue_lock_);
        if (queue_.empty())
            return;
        front = queue_.front();
        queue_.pop_front();
    }
    if (front->release())
        delete front;
}

void observer::release_all() {
    for (;;) {
        {
            std::lock_guard guard(queue_lock_);
            if (queue_.empty())
                return;
        }
        release_front();
    }
}

void observer::start_worker() {
    if (!thread_.joinable())
        thread_ = platform::Thread([this] { worker_loop(); });
}

bool observer::wait_worker(std::chrono::milliseconds timeout) {
    bool ended = thread_.wait_for(timeout);
    given_up_ = !ended;
    return ended;
}

void observer::worker_loop() {
    bool stop_seen = false;
    while (!stop_seen) {
        std::unique_lock guard(queue_lock_);
        while (!queue_.empty() && !stop_seen) {
            message* front = queue_.front();
            guard.unlock();
            // Handlers never run with the queue lock held.
            if (front->type != MSG_STOP)
                handler_(handler_context_, *front);
            else
                stop_seen = true;
            release_front();
            guard.lock();
        }
        if (!stop_seen)
            queue_signal_.wait_for(guard, idle_wait, [this] { return !queue_.empty(); });
    }
}

subject::~subject() { send_stop_and_clear(); }

void subject::attach(observer* o) {
    std::lock_guard guard(set_lock_);
    observers_.insert(o);
}

void subject::detach(observer* o) {
    std::lock_guard guard(set_lock_);
    observers_.erase(o);
}

void subject::notify(std::uint32_t type, payload data) {
    std::lock_guard guard(set_lock_);
    if (observers_.empty())
        return;  // the payload goes with `data`
    auto* m = new message(int(observers_.size()), this, type, std::move(data));
    for (observer* o : observers_)
        o->enqueue(m);
}

void subject::send_stop_and_clear() {
    notify(MSG_STOP);
    std::lock_guard guard(set_lock_);
    observers_.clear();
}

module::module() : observer(this, &module::dispatch) {}

module::~module() { shut_down(); }

void module::dispatch(void* context, const message& m) { static_cast<module*>(context)->handle(m); }

void module::shut_down(std::chrono::milliseconds timeout) {
    if (shut_down_)
        return;
    shut_down_ = true;
    attach(this);
    send_stop_and_clear();
    if (wait_worker(timeout))
        release_all();
}

}  // namespace hvx::setup
