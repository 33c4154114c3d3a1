#pragma once
// A thread that, until stopped, closes other programs' top-level windows with
// a given title every 25 ms (system pop-ups that appear while players are
// re-enumerated).

#include "platform/sync.h"

#include <chrono>
#include <memory>
#include <string>

namespace hvx::platform {
class UpdaterServices;
}

namespace hvx::updater {

class CKvWindowCloser {
public:
    CKvWindowCloser(platform::UpdaterServices& services, std::string title);
    // Stops with the default wait.
    ~CKvWindowCloser();
    CKvWindowCloser(const CKvWindowCloser&) = delete;
    CKvWindowCloser& operator=(const CKvWindowCloser&) = delete;

    // Sets the stop event and waits; true when the thread ended in time.
    bool Stop(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
    int ClosedCount() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    platform::Thread thread_;
    bool stopped_ = false;
};

}  // namespace hvx::updater
