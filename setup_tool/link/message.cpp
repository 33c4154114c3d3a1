/*
 * Counts the references to a shared heap message, and packs and unpacks its small payloads: one
 * byte is a letter, two bytes are a letter and a failure reason.
 */
#include "setup_tool/link/message.h"

namespace hvx::setup {

std::atomic<int> message::live_{0};

message::message(int references, const subject* from, std::uint32_t message_type, payload d)
    : reference_count(references), sender(from), type(message_type), data(std::move(d)) {
    ++live_;
}

message::~message() { --live_; }

bool message::release() {
    // The lock makes decrement and test one step, so only one releasing thread sees zero.
    std::lock_guard guard(lock);
    return --reference_count == 0;
}

int message::live_count() { return live_.load(); }

payload letter_payload(char letter) { return payload{std::uint8_t(letter)}; }

char payload_letter(const payload& data) { return data.size() == 1 ? char(data[0]) : 0; }

payload write_failure_payload(char letter, write_failure why) { return payload{std::uint8_t(letter), why}; }

std::optional<write_failure_report> write_failure_of(const payload& data) {
    // A reason outside the enum is rejected before the cast: {'E', 3} gives WRITE_BUSY, {'E', 5}
    // gives nothing.
    if (data.size() != 2 || data[1] < WRITE_REFUSED || data[1] > WRITE_LOCK_FAILED)
        return std::nullopt;
    return write_failure_report{char(data[0]), write_failure(data[1])};
}

}  // namespace hvx::setup
