/*
 * Creates an eventfd, closes it on destruction, and signals by adding 1 to its counter, which
 * makes the descriptor readable to a poller.
 */
#include "platform/linux/linux_wakeup_signal.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace hvx::platform {

WakeupSignal::WakeupSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeupSignal::~WakeupSignal() {
    if (fd_ >= 0)
        ::close(fd_);
}

void WakeupSignal::signal() {
    std::uint64_t one = 1;
    if (fd_ >= 0)
        [[maybe_unused]] auto n = ::write(fd_, &one, sizeof one);
}

}  // namespace hvx::platform
