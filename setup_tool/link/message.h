#pragma once
// The record the modules exchange: one heap record shared by every observer
// that receives it, freed by the last one to release it.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace hvx::setup {

class subject;

// Every message type the modules use. 0x40000nn are requests to dvr_interface,
// 0x40010nn results for the user-interface side.
enum message_type : std::uint32_t {
    MSG_STOP = 0,
    MSG_DRIVE_ARRIVED = 0x4000000,
    MSG_DRIVE_MAY_HAVE_LEFT = 0x4000001,
    MSG_RECORDER_CHOSEN = 0x4000002,
    MSG_RECORDER_GONE = 0x4000003,
    MSG_READ_ALL_PAGES = 0x4000004,
    MSG_READ_NEXT_SCHEDULE_CHUNK = 0x4000014,
    MSG_SET_CLOCK = 0x4000015,
    MSG_WRITE_SETTINGS_BLOCK = 0x4000016,
    MSG_WRITE_SCHEDULE_CHUNK_THEN_READ = 0x4000017,
    MSG_WRITE_SCHEDULE_CHUNK = 0x4000027,
    MSG_RECORDER_WITH_CARD = 0x4001000,
    MSG_RECORDER_NO_CARD = 0x4001001,
    MSG_DEVICE_STATE = 0x4001002,
    // A write did not reach the recorder (payload: letter and write_failure).
    MSG_WRITE_FAILED = 0x4001003,
};

// Why a write did not reach the recorder.
enum write_failure : std::uint8_t {
    // The recorder's device may only be read by this user (no permission on its
    // node, a write-protected medium): nothing was sent.
    WRITE_REFUSED = 1,
    // The command was sent and failed, or the device could not be opened.
    WRITE_NOT_TAKEN = 2,
    // Another program holds the recorder's device lock: nothing was sent.
    WRITE_BUSY = 3,
    // The recorder's device lock could not be taken at all: nothing was sent.
    WRITE_LOCK_FAILED = 4,
};

// Payloads: nothing, a one-byte drive letter, or a device-state record.
using payload = std::vector<std::uint8_t>;

struct message {
    message(int references, const subject* from, std::uint32_t message_type, payload data);
    ~message();
    message(const message&) = delete;
    message& operator=(const message&) = delete;

    // Drops one reference; true when that was the last one and the caller must delete.
    bool release();

    std::mutex lock;
    int reference_count;
    const subject* sender;
    std::uint32_t type;
    payload data;

    // Messages alive in the process, so tests can prove every one is freed.
    static int live_count();

private:
    static std::atomic<int> live_;
};

payload letter_payload(char letter);
// The letter of a one-byte payload, or 0 when the payload is not a letter.
char payload_letter(const payload& data);

payload write_failure_payload(char letter, write_failure why);
struct write_failure_report {
    char letter;
    write_failure why;
};
// The content of a write-failed payload; empty when the payload is not one.
std::optional<write_failure_report> write_failure_of(const payload& data);

}  // namespace hvx::setup
