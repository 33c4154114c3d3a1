#include "updater/device/kv_command_worker.h"

#include <chrono>

namespace hvx::updater {

KvCommandWorker::~KvCommandWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void KvCommandWorker::Run(const std::function<void()>& command, const std::function<void()>& keepAlive) {
    std::unique_lock lock(mutex_);
    if (command_ != nullptr) {
        // Asked again from the keep-alive of a command still running (the
        // window handling a message meanwhile): the worker is taken, so
        // this one runs here.
        lock.unlock();
        command();
        return;
    }
    if (!thread_.joinable())
        thread_ = std::thread([this] { Loop(); });
    command_ = &command;
    finished_ = false;
    wake_.notify_one();
    while (!done_.wait_for(lock, std::chrono::milliseconds(1), [this] { return finished_; })) {
        lock.unlock();
        if (keepAlive)
            keepAlive();
        lock.lock();
    }
}

void KvCommandWorker::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || command_ != nullptr; });
        if (command_ == nullptr)
            return;  // stopped with nothing to run
        const std::function<void()>* command = command_;
        lock.unlock();
        (*command)();
        lock.lock();
        command_ = nullptr;
        finished_ = true;
        done_.notify_one();
    }
}

}  // namespace hvx::updater
