/*
 * Runs a body on its own thread and stops it by clearing a flag, writing to an eventfd and
 * joining.
 */
#include "platform/linux/linux_watcher_thread.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace hvx::platform {

void WatcherThread::start(std::function<void()> body) {
    stop();
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    running_ = true;
    thread_ = std::thread(std::move(body));
}

bool WatcherThread::stop() {
    if (!running_.exchange(false))
        return false;
    if (wake_fd_ >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wake_fd_, &one, sizeof one);
    }
    if (thread_.joinable())
        thread_.join();
    // Closed only after the join, because the body may poll this descriptor until it returns.
    if (wake_fd_ >= 0)
        ::close(wake_fd_);
    wake_fd_ = -1;
    return true;
}

}  // namespace hvx::platform
