#include "platform/device_lock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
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
    // Readable by everyone: another user's program opens it read-only to
    // find the lock taken (flock needs no write access). Never through a
    // link, and never a FIFO that would hold the open up.
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0644);
    const int fd_or_read = fd >= 0 ? fd : ::open(path.c_str(), O_RDONLY | flags);
    if (fd_or_read < 0) {
        attempt.detail = errno == ELOOP ? "the lock file " + path + " is a link: refused"
                                        : "cannot open the lock file " + path + ": " + std::strerror(errno);
        return attempt;
    }
    // A file planted by another user (a plain user can create one in a
    // shared lock folder) is no lock of the kit's.
    struct stat st {};
    if (::fstat(fd_or_read, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_uid != ::geteuid() && st.st_uid != 0)) {
        attempt.detail = "the lock file " + path +
                         (S_ISREG(st.st_mode) ? " belongs to another user (uid " + std::to_string(st.st_uid) + ")"
                                              : std::string(" is not a regular file")) +
                         ": refused; remove it when no program of the kit runs";
        ::close(fd_or_read);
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
