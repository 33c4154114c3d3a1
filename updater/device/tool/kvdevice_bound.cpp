/*
 * Ties one cancel event to two triggers, the interrupt handler and a polling thread, and lends it
 * to the updater from construction until the destructor has stopped the thread and detached the
 * event.
 */
#include "updater/device/tool/kvdevice_bound.h"

#include "platform/clock.h"
#include "platform/interrupt.h"
#include "updater/app/kv_updater.h"

namespace hvx::kvdevice {

SearchBound::SearchBound(updater::CKvUpdater& updater, int timeoutSeconds) : updater_(updater) {
    updater_.SetCancelEvent(&state_->cancel);
    platform::on_interrupt([state = state_] {
        state->interrupted = true;
        state->cancel.set();
    });
    platform::Clock& clock = platform::clock();
    const auto deadline = clock.now() + std::chrono::seconds(timeoutSeconds);
    watch_ = platform::Thread([state = state_, &clock, deadline] {
        while (!state->stop.wait(std::chrono::milliseconds(20))) {
            // Disarming does not end the thread: it keeps polling every 20 ms until stop is set.
            if (state->armed && clock.now() >= deadline) {
                state->timedOut = true;
                state->cancel.set();
                return;
            }
        }
    });
}

SearchBound::~SearchBound() {
    state_->stop.set();
    watch_.wait_for(std::chrono::milliseconds(10000));
    updater_.SetCancelEvent(nullptr);
}

}  // namespace hvx::kvdevice
