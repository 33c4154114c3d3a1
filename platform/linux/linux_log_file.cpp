// The log file on Linux: O_NOFOLLOW, fstat and an flock taken before the
// file is emptied.

#include "platform/log_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hvx::platform {

LogFileOpen open_log_file(const std::string& path) {
    LogFileOpen result;
    // O_NONBLOCK keeps a planted FIFO from hanging the open.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        result.os_error = errno;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            result.refusal = "is a symbolic link";
        else if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            result.refusal = "is not a regular file";
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) {
        result.os_error = errno;
        ::close(fd);
        result.refusal = !S_ISREG(st.st_mode) ? "is not a regular file" : "has other names (hard links)";
        return result;
    }
    // Lock before emptying, so that a second run cannot wipe a log in use.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0 ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        result.os_error = errno;
        ::close(fd);
        return result;
    }
    result.file = ::fdopen(fd, "wb");
    if (!result.file) {
        result.os_error = errno;
        ::close(fd);
    }
    return result;
}

}  // namespace hvx::platform
