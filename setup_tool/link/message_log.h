#pragma once
// A module that only watches: it records every message it receives and can
// echo it to a stream. Used to trace the modules' traffic (HVX_TRACE=1) and
// by tests that check what was sent.

#include "setup_tool/link/observer.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace hvx::setup {

struct logged_message {
    std::uint32_t type;
    payload data;
};

class message_log : public module {
public:
    explicit message_log(std::ostream* echo = nullptr, std::string prefix = {});
    ~message_log() override;

    void handle(const message& m) override;

    std::vector<logged_message> messages() const;
    // Waits until some logged message satisfies `match`.
    bool wait_for(const std::function<bool(const logged_message&)>& match, std::chrono::milliseconds timeout);
    void clear();

    static std::string describe(const logged_message& m);

private:
    std::ostream* echo_;
    std::string prefix_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<logged_message> messages_;
};

}  // namespace hvx::setup
