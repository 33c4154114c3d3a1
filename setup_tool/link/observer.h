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
    // Waits for the worker to end; false when it did not end within the timeout,
    // after which the observer no longer waits for it when destroyed.
    bool wait_worker(std::chrono::milliseconds timeout);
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
    bool given_up_ = false;  // the worker overran its shut-down wait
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

    // Ends the module: attaches it to its own subject, sends the stop message,
    // waits up to `timeout` for the worker and frees what is still queued.
    // Derived classes call it first thing in their destructor, while handle()
    // is still theirs. Safe to call twice.
    void shut_down(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    static void dispatch(void* context, const message& m);
    bool shut_down_ = false;
};

}  // namespace hvx::setup
