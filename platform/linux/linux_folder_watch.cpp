// Folder changes on Linux: inotify on the folder and an eventfd for wake(),
// polled together.

#include "platform/folder_watch.h"

#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace hvx::platform {

namespace {

class LinuxFolderWatch : public FolderWatch {
public:
    // Both descriptors must be non-blocking, because drain() reads until a read fails.
    // IN_CLOSE_WRITE reports a file once its writer has closed it, IN_MOVED_TO one renamed into
    // the folder.
    explicit LinuxFolderWatch(const std::filesystem::path& folder)
        : inotify_fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)), wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        if (inotify_fd_ >= 0)
            ::inotify_add_watch(inotify_fd_, folder.c_str(),
                                IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_CLOSE_WRITE);
    }
    ~LinuxFolderWatch() override {
        if (inotify_fd_ >= 0)
            ::close(inotify_fd_);
        if (wake_fd_ >= 0)
            ::close(wake_fd_);
    }

    // Returns on a change, a wake() or the timeout without telling which. A wake() sent before the
    // call stays in the eventfd counter, so it ends this wait at once.
    void wait(std::chrono::milliseconds timeout) override {
        // A descriptor of -1 is skipped by poll(), so either may be missing.
        pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {inotify_fd_, POLLIN, 0}};
        ::poll(fds, 2, int(timeout.count()));
        drain(wake_fd_, fds[0].revents);
        drain(inotify_fd_, fds[1].revents);
    }

    void wake() override {
        if (wake_fd_ >= 0) {
            std::uint64_t one = 1;
            // A full counter makes the write fail, but it is then already non-zero and wakes the
            // waiter anyway.
            [[maybe_unused]] auto n = ::write(wake_fd_, &one, sizeof one);
        }
    }

private:
    static void drain(int fd, short revents) {
        if (fd < 0 || !(revents & POLLIN))
            return;
        char buffer[4096];
        // One read takes the whole eventfd count, so several wakes merge into one; queued inotify
        // events may need more reads.
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
    }

    int inotify_fd_;
    int wake_fd_;
};

}  // namespace

std::unique_ptr<FolderWatch> watch_folder(const std::filesystem::path& folder) {
    return std::make_unique<LinuxFolderWatch>(folder);
}

}  // namespace hvx::platform
