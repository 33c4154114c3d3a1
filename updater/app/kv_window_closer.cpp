/*
 * Runs a background thread that tries to close windows with one title until a stop event is set
 * and counts the successful attempts; the object and its thread share the event and the counter.
 */
#include "updater/app/kv_window_closer.h"

#include "platform/updater_services.h"

#include <atomic>

namespace hvx::updater {

// Shared with the thread, which may outlive the object when it does not stop in time.
struct CKvWindowCloser::Shared {
    platform::Event stop{platform::Event::Reset::Manual};
    std::atomic<int> closed{0};
};

CKvWindowCloser::CKvWindowCloser(platform::UpdaterServices& services, std::string title)
    : shared_(std::make_shared<Shared>()) {
    thread_ = platform::Thread([shared = shared_, &services, title = std::move(title)] {
        // The wait is both the pause between attempts and the stop check, so setting the event
        // cuts the pause short.
        while (!shared->stop.wait(std::chrono::milliseconds(25)))
            if (services.close_windows_titled(title))
                ++shared->closed;
    });
}

CKvWindowCloser::~CKvWindowCloser() {
    if (!stopped_)
        Stop();
}

bool CKvWindowCloser::Stop(std::chrono::milliseconds timeout) {
    stopped_ = true;
    shared_->stop.set();
    return thread_.wait_for(timeout);
}

int CKvWindowCloser::ClosedCount() const { return shared_->closed.load(); }

}  // namespace hvx::updater
