#pragma once
// One long-lived thread that carries a transport's commands, one at a time,
// while the calling thread (the window's, during an update) stays free to
// keep its window alive. A thread made for every command cost a tenth of
// the product's processor time, and far more wall time on a busy machine,
// where a new thread waits behind everything that already runs.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace hvx::updater {

class KvCommandWorker {
public:
    KvCommandWorker() = default;
    // Ends the thread (after the command it carries, if any).
    ~KvCommandWorker();
    KvCommandWorker(const KvCommandWorker&) = delete;
    KvCommandWorker& operator=(const KvCommandWorker&) = delete;

    // Runs `command` on the worker thread (started on first use) and
    // returns once it has run, calling `keepAlive` on this thread about
    // every millisecond meanwhile. One caller at a time; a call made while
    // a command runs (from its keep-alive) runs on the calling thread.
    void Run(const std::function<void()>& command, const std::function<void()>& keepAlive);

private:
    void Loop();

    std::mutex mutex_;
    std::condition_variable wake_;  // a command or the end for the worker
    std::condition_variable done_;  // the command has run, for the caller
    const std::function<void()>* command_ = nullptr;
    bool finished_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace hvx::updater
