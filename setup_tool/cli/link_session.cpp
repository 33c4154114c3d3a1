#include "setup_tool/cli/link_session.h"

#include "setup_tool/link/device_state_record.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace hvx::setup::cli {

namespace {
// A type no module handles; it only marks a place in a queue.
constexpr std::uint32_t kQueueMark = 0x4002000;
// How often drives are looked at again while waiting for a recorder.
constexpr auto kRescanInterval = std::chrono::milliseconds(200);
// How long the link may take to answer one scan, and to read a recorder it
// found, however close the wait for a recorder is to its end: a wait that
// ends while the link is still answering means no recorder (or the one just
// found), not a link that failed to answer.
constexpr auto kLinkAnswerTime = std::chrono::seconds(10);

deadline answer_deadline(deadline until) { return std::max(until, std::chrono::steady_clock::now() + kLinkAnswerTime); }

// The recorder module, blind to every drive but the one chosen: that one is
// then served whatever else is plugged in.
class chosen_drive_interface : public dvr_interface {
public:
    chosen_drive_interface(platform::Platform& platform, char only) : dvr_interface(platform), only_(only) {}

protected:
    void on_drive_arrived(char letter) override {
        if (!only_ || letter == only_)
            dvr_interface::on_drive_arrived(letter);
    }

private:
    char only_;
};
}  // namespace

bool drain_queue(observer& target, deadline until) {
    // Two references: the worker releases one when it has passed the mark.
    auto* mark = new message(2, nullptr, kQueueMark, {});
    target.enqueue(mark);
    bool passed = false;
    for (;;) {
        {
            std::lock_guard guard(mark->lock);
            passed = mark->reference_count == 1;
        }
        if (passed || std::chrono::steady_clock::now() >= until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (mark->release())
        delete mark;
    return passed;
}

link_session::link_session(platform::Platform& platform, char only) : platform_(platform), only_(only) {
    bridge_ = std::make_unique<app_module_bridge>(
        platform_, model_, [this](std::uint32_t type, const payload& data) { reactions_.push(type, data); },
        [this](int index) {
            std::lock_guard guard(boxes_lock_);
            boxes_.push_back(index);
        });
    recorder_ = std::make_unique<chosen_drive_interface>(platform_, only);

    wiring_ = std::make_unique<module_wiring>(*bridge_, *recorder_);
}

link_session::~link_session() {
    wiring_.reset();
    recorder_.reset();
    bridge_.reset();
}

bool link_session::scan(deadline until, bool wait_for_recorder) {
    for (;;) {
        recorder_->scan();
        // Every arrival is handled once the recorder module has passed them all;
        // by then a recorder to serve has been chosen (its request is queued).
        if (!drain_queue(*recorder_, answer_deadline(until)))
            return false;
        // The chosen drive, once there, is the answer even when it cannot be served.
        if (recorder_->registry().count_with_state(FILES_MISSING) > 0)
            break;
        if (only_ && recorder_->registry().contains(only_))
            return true;
        if (!wait_for_recorder || std::chrono::steady_clock::now() + kRescanInterval >= until)
            return true;
        std::this_thread::sleep_for(kRescanInterval);
    }
    const deadline read_until = answer_deadline(until);
    for (;;) {
        auto r = reactions_.pop_until(read_until);
        if (!r)
            return false;
        if (r->type == MSG_DEVICE_STATE && is_record(r->data)) {
            served_ = char(r->data[record::letter]);
            served_has_card_ = true;
            last_record_ = r->data;
            return true;
        }
        if (r->type == MSG_RECORDER_NO_CARD) {
            served_ = payload_letter(r->data);
            served_has_card_ = false;
            return true;
        }
    }
}

link_outcome link_session::wait_for_states(int count, deadline until) {
    while (count > 0) {
        auto r = reactions_.pop_until(until);
        if (!r)
            return link_outcome::timeout;
        switch (r->type) {
        case MSG_DEVICE_STATE:
            if (is_record(r->data)) {
                last_record_ = r->data;
                if (last_record_[record::read_failed])
                    return link_outcome::read_failed;
                --count;
            }
            break;
        case MSG_RECORDER_NO_CARD:
            served_has_card_ = false;
            return link_outcome::no_card;
        case MSG_RECORDER_GONE:
            return link_outcome::gone;
        case MSG_WRITE_FAILED:
            if (auto report = write_failure_of(r->data)) {
                switch (report->why) {
                case WRITE_REFUSED: return link_outcome::write_refused;
                case WRITE_BUSY: return link_outcome::busy;
                case WRITE_LOCK_FAILED: return link_outcome::lock_failed;
                case WRITE_NOT_TAKEN: return link_outcome::write_not_taken;
                }
            }
            break;
        default:
            break;
        }
    }
    return link_outcome::ok;
}

std::vector<int> link_session::take_message_boxes() {
    std::lock_guard guard(boxes_lock_);
    return std::exchange(boxes_, {});
}

}  // namespace hvx::setup::cli
