#pragma once
// The recorder link as hvxcam uses it: the same two modules the setup tool's
// main window builds (dvr_interface and app_module_bridge), wired the same
// way, with the main window's part played by a queue that carries the
// bridge's reactions to the command's thread. One-shot: a scan at start,
// no device notifications afterwards.

#include "platform/platform.h"
#include "setup_tool/cli/reaction_queue.h"
#include "setup_tool/link/app_module_bridge.h"
#include "setup_tool/link/device_state_record.h"
#include "setup_tool/link/dvr_interface.h"
#include "setup_tool/link/module_wiring.h"
#include "setup_tool/link/recorder_data_model.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace hvx::setup::cli {

using deadline = std::chrono::steady_clock::time_point;

// What became of a wait for the served recorder.
enum class link_outcome {
    ok,
    no_card,   // the recorder reported no card, or stopped answering (unplugged)
    gone,      // the served recorder left
    write_refused,    // this user may only read the recorder: nothing was written
    write_not_taken,  // a write was sent and failed
    busy,             // another program holds the recorder's lock: nothing was written
    lock_failed,      // the recorder's lock could not be taken: nothing was written
    read_failed,      // a page of the read did not come back
    timeout,
};

class link_session {
public:
    // `only`: the one drive letter to look at (0: every letter, the first
    // recorder without marker files is served, as in the setup tool).
    explicit link_session(platform::Platform& platform, char only = 0);
    ~link_session();
    link_session(const link_session&) = delete;
    link_session& operator=(const link_session&) = delete;

    // Scans D to Z and waits until every drive was looked at and, when a
    // recorder is served, its first complete state (or its missing card) has
    // come back. With `wait_for_recorder`, scans again until a recorder to
    // serve is plugged in or `until` passes (then true with none served).
    // False when the link does not answer: a scan, or the first read of the
    // recorder it serves, still unanswered at `until` and after a fixed time
    // for the answer, so a wait ending during a scan is no failure.
    bool scan(deadline until, bool wait_for_recorder = false);

    // The letter of the served recorder (0: none) and whether it has a card.
    char served() const { return served_; }
    bool served_has_card() const { return served_has_card_; }
    // Whether a page of the served recorder's first read did not come back.
    bool served_read_failed() const { return last_record_.size() == record::size && last_record_[record::read_failed]; }
    // The last record handed over for the served recorder (its info page
    // holds the identifier as the recorder sent it).
    const payload& last_record() const { return last_record_; }

    // Waits for `count` fresh device states of the served recorder, each the
    // end of one complete read (schedule chunks included).
    link_outcome wait_for_states(int count, deadline until);

    // The message boxes the bridge asked for since the last call, in order.
    std::vector<int> take_message_boxes();

    dvr_interface& recorder() { return *recorder_; }
    app_module_bridge& bridge() { return *bridge_; }
    recorder_data_model& model() { return model_; }

private:
    platform::Platform& platform_;
    char only_;
    recorder_data_model model_;
    reaction_queue reactions_;
    std::mutex boxes_lock_;
    std::vector<int> boxes_;
    std::unique_ptr<app_module_bridge> bridge_;
    std::unique_ptr<dvr_interface> recorder_;
    std::unique_ptr<module_wiring> wiring_;
    char served_ = 0;
    bool served_has_card_ = false;
    payload last_record_;
};

// Returns once the worker of `target` has taken every message queued before
// the call: a message no module handles is queued behind them, and its
// release by the worker is the sign. False on timeout.
bool drain_queue(observer& target, deadline until);

}  // namespace hvx::setup::cli
