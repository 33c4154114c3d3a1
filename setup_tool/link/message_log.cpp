/*
 * Keeps a copy of each handled message in arrival order and wakes threads waiting for a match. The
 * module's worker calls handle() while other threads read, wait or clear, so one lock guards the
 * list.
 */
#include "setup_tool/link/message_log.h"

#include <cstdio>

namespace hvx::setup {

message_log::message_log(std::ostream* echo, std::string prefix) : echo_(echo), prefix_(std::move(prefix)) {}

// Stops the worker while handle() and the members it uses still exist; the base destructor runs
// only after they are gone.
message_log::~message_log() { shut_down(); }

void message_log::handle(const message& m) {
    logged_message entry{m.type, m.data};
    if (echo_)
        *echo_ << prefix_ << describe(entry) << std::endl;
    {
        std::lock_guard guard(lock_);
        messages_.push_back(std::move(entry));
    }
    changed_.notify_all();
}

std::vector<logged_message> message_log::messages() const {
    std::lock_guard guard(lock_);
    return messages_;
}

bool message_log::wait_for(const std::function<bool(const logged_message&)>& match,
                           std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    // Scans the whole log at each check, so a message logged before the call also counts. `match`
    // runs with lock_ held and must not call back into this log.
    return changed_.wait_for(guard, timeout, [&] {
        for (const auto& m : messages_)
            if (match(m))
                return true;
        return false;
    });
}

void message_log::clear() {
    std::lock_guard guard(lock_);
    messages_.clear();
}

std::string message_log::describe(const logged_message& m) {
    char text[64];
    std::snprintf(text, sizeof text, "0x%07x", m.type);
    std::string out = text;
    // A single zero byte counts as no letter and falls through to the record branch.
    if (char letter = payload_letter(m.data))
        out += std::string(" letter ") + letter;
    else if (!m.data.empty())
        out += " record of " + std::to_string(m.data.size()) + " bytes, letter " + char(m.data[0]);
    return out;
}

}  // namespace hvx::setup
