#pragma once
// Hands the bridge's reactions from its worker thread to the command's main
// thread, in arrival order; the main thread waits with a time limit.

#include "setup_tool/link/message.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace hvx::setup::cli {

struct reaction {
    std::uint32_t type = 0;
    payload data;
};

class reaction_queue {
public:
    void push(std::uint32_t type, const payload& data) {
        {
            std::lock_guard guard(lock_);
            items_.push_back({type, data});
        }
        changed_.notify_one();
    }

    // The oldest reaction, or none when nothing arrived before the deadline.
    std::optional<reaction> pop_until(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock guard(lock_);
        if (!changed_.wait_until(guard, deadline, [this] { return !items_.empty(); }))
            return std::nullopt;
        reaction r = std::move(items_.front());
        items_.pop_front();
        return r;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<reaction> items_;
};

}  // namespace hvx::setup::cli
