/*
 * Carries shared messages between worker threads. notify() makes one heap message with a reference
 * for each attached observer and queues it to them; a worker handles its front message, then
 * releases it, and the last release deletes it. The stop message travels through the same queues,
 * so a worker first finishes what was queued ahead of it, unless drop_waiting() removes that.
 * Where locks nest, the subject's set lock is taken before an observer's queue lock.
 */
#include "setup_tool/link/observer.h"

#include <algorithm>
#include <vector>

namespace hvx::setup {

observer::observer(void* handler_context, handler_function handler)
    : handler_context_(handler_context), handler_(handler) {}

// The worker loop ends only on a stop message, so one must be queued before a running observer is
// destroyed, or this wait does not end.
observer::~observer() {
    wait_worker_to_end();
    release_all();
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
        // The queue may have changed since the check above; release_front() tests for empty again
        // under the lock.
        release_front();
    }
}

void observer::start_worker() {
    if (!thread_.joinable())
        thread_ = platform::Thread([this] { worker_loop(); });
}

bool observer::wait_worker(std::chrono::milliseconds timeout) { return thread_.wait_for(timeout); }

void observer::wait_worker_to_end() {
    while (!thread_.wait_for(std::chrono::seconds(1))) {
    }
}

void observer::drop_waiting() {
    std::vector<message*> dropped;
    {
        std::lock_guard guard(queue_lock_);
        // The front message may be in the worker's hand; it stays, and so does
        // the stop message and whatever follows it.
        auto first = queue_.empty() ? queue_.end() : queue_.begin() + 1;
        // With A, B, C and stop queued, B and C are dropped while A and stop remain.
        auto stop = std::find_if(first, queue_.end(), [](const message* m) { return m->type == MSG_STOP; });
        dropped.assign(first, stop);
        queue_.erase(first, stop);
    }
    // No message lock is taken while the queue lock is held.
    for (message* m : dropped)
        if (m->release())
            delete m;
}

void observer::worker_loop() {
    bool stop_seen = false;
    while (!stop_seen) {
        std::unique_lock guard(queue_lock_);
        while (!queue_.empty() && !stop_seen) {
            // The message stays at the front while its handler runs, which drop_waiting() relies
            // on; it is removed and released only afterwards.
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
    // The full count is set before the first enqueue, since a fast worker may release its
    // reference while the loop still runs. The set lock keeps the set equal to that count until
    // all are served.
    auto* m = new message(int(observers_.size()), this, type, std::move(data));
    for (observer* o : observers_)
        o->enqueue(m);
}

void subject::send_stop_and_clear() {
    // notify() takes set_lock_ itself and the mutex is not recursive, so this call must come
    // before the guard.
    notify(MSG_STOP);
    std::lock_guard guard(set_lock_);
    observers_.clear();
}

module::module() : observer(this, &module::dispatch) {}

module::~module() { shut_down(); }

void module::dispatch(void* context, const message& m) { static_cast<module*>(context)->handle(m); }

void module::shut_down() {
    // A derived destructor calls this first and ~module() calls it again; the second call does
    // nothing.
    if (shut_down_)
        return;
    shut_down_ = true;
    // Puts the module in its own set so that its own worker gets the stop; the set holds it once
    // even if it was already attached.
    attach(this);
    send_stop_and_clear();
    if (!wait_worker(teardown_wait_)) {
        drop_waiting();
        wait_worker_to_end();
    }
    // Messages queued behind the stop were never handled and are freed here.
    release_all();
}

}  // namespace hvx::setup
