#include "platform/device_lock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hvx::platform {

namespace {

class FileLock : public DeviceLock {
public:
    explicit FileLock(int fd) : fd_(fd) {}
    ~FileLock() override { ::close(fd_); }

private:
    int fd_;
};

bool writable_folder(const char* folder) { return folder && *folder && ::access(folder, W_OK | X_OK) == 0; }

}  // namespace

std::string linux_device_lock_folder() {
    // /run/lock is shared by every user, so two users' programs see each
    // other's locks; the per-user folders are the fall-back.
    if (writable_folder("/run/lock"))
        return "/run/lock";
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); writable_folder(runtime))
        return runtime;
    if (const char* tmp = std::getenv("TMPDIR"); writable_folder(tmp))
        return tmp;
    return "/tmp";
}

DeviceLockAttempt lock_file_exclusively(const std::string& path) {
    DeviceLockAttempt attempt;
    // Readable and writable by everyone: another user's program must be able
    // to open the file to find the lock taken.
    const mode_t old_mask = ::umask(0);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ::umask(old_mask);
    const int fd_or_read = fd >= 0 ? fd : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_or_read < 0) {
        attempt.detail = "cannot open the lock file " + path + ": " + std::strerror(errno);
        return attempt;
    }
    if (::flock(fd_or_read, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd_or_read);
        if (err == EWOULDBLOCK) {
            attempt.result = DeviceLockResult::Busy;
        } else {
            attempt.detail = "cannot lock " + path + ": " + std::strerror(err);
        }
        return attempt;
    }
    attempt.result = DeviceLockResult::Locked;
    attempt.lock = std::make_unique<FileLock>(fd_or_read);
    return attempt;
}

}  // namespace hvx::platform
