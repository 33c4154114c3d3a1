#pragma once
// How long kvdevice waits for a player in a search (--timeout), and Ctrl+C:
// both set the updater's cancel event, so the search stops at its next poll
// and ends through its own closing steps, with nothing written. Once the
// update has found its player the timeout no longer applies (a long write
// is never cut off); Ctrl+C then lets the writes under way finish.

#include "platform/sync.h"

#include <atomic>
#include <chrono>
#include <memory>

namespace hvx::updater {
class CKvUpdater;
}

namespace hvx::kvdevice {

class SearchBound {
public:
    // `timeout` in seconds of the product's clock.
    SearchBound(updater::CKvUpdater& updater, int timeoutSeconds);
    ~SearchBound();
    SearchBound(const SearchBound&) = delete;
    SearchBound& operator=(const SearchBound&) = delete;

    // The search is over: the timeout stops counting.
    void Disarm() { state_->armed = false; }
    bool TimedOut() const { return state_->timedOut; }
    bool Interrupted() const { return state_->interrupted; }

private:
    // Shared with the interrupt handler, which may run after this object.
    struct State {
        platform::Event cancel{platform::Event::Reset::Manual};
        platform::Event stop{platform::Event::Reset::Manual};
        std::atomic<bool> armed{true};
        std::atomic<bool> timedOut{false};
        std::atomic<bool> interrupted{false};
    };
    updater::CKvUpdater& updater_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    platform::Thread watch_;
};

}  // namespace hvx::kvdevice
