#pragma once
// observer: a message queue drained by its own worker thread.
// subject: a set of observers that a message is sent to.
// module: both at once, with a handler for the messages it receives.

#include "platform/sync.h"
#include "setup_tool/link/message.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>

namespace hvx::setup {

class observer {
public:
    using handler_function = void (*)(void* context, const message& m);

    observer(void* handler_context, handler_function handler);
    virtual ~observer();
    observer(const observer&) = delete;
    observer& operator=(const observer&) = delete;

    virtual void enqueue(message* m);
    virtual void release_front();

    void start_worker();
    // Waits for the worker to end; false when it did not end within the timeout.
    bool wait_worker(std::chrono::milliseconds timeout);
    // Waits however long the worker takes: the observer, its queue and its
    // lock must outlive a worker that is still inside a handler.
    void wait_worker_to_end();
    // Releases, unhandled, the messages waiting behind the one the worker has
    // in hand and before the stop message, so the worker ends after the
    // handler it is in.
    void drop_waiting();
    // Releases every message still queued, unhandled.
    void release_all();

    // How long an idle worker sleeps before it looks at the queue again; a new
    // message wakes it at once.
    static constexpr std::chrono::milliseconds idle_wait{100};

private:
    void worker_loop();

    std::deque<message*> queue_;
    std::mutex queue_lock_;
    std::condition_variable queue_signal_;
    void* handler_context_;
    handler_function handler_;
    platform::Thread thread_;
};

class subject {
public:
    subject() = default;
    virtual ~subject();
    subject(const subject&) = delete;
    subject& operator=(const subject&) = delete;

    virtual void attach(observer* o);
    virtual void detach(observer* o);
    // Delivers one shared message to every attached observer; with none
    // attached the payload is simply dropped.
    void notify(std::uint32_t type, payload data = {});

protected:
    // Sends the stop message to whoever is still attached and empties the set.
    void send_stop_and_clear();

private:
    std::set<observer*> observers_;
    std::mutex set_lock_;  // serialises attach, detach and notify
};

class module : public observer, public subject {
public:
    module();
    ~module() override;

    virtual void handle(const message& m) = 0;

    // Ends the module: attaches it to its own subject, sends the stop message
    // and waits for the worker. A worker still busy after the tear-down wait (a recorder
    // that does not answer) handles nothing more once its handler returns, and
    // is waited for until then: the module is never freed under a running
    // worker. Frees what is still queued. Derived classes call it first thing
    // in their destructor, while handle() is still theirs. Safe to call twice.
    void shut_down();

    // How long the tear-down lets the worker go on with what was queued before
    // the stop (10 s unless a test says otherwise).
    void set_teardown_wait(std::chrono::milliseconds wait) { teardown_wait_ = wait; }

private:
    static void dispatch(void* context, const message& m);
    bool shut_down_ = false;
    std::chrono::milliseconds teardown_wait_ = std::chrono::seconds(10);
};

}  // namespace hvx::setup
