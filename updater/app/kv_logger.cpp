#include "updater/app/kv_logger.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hvx::updater {

CKvLogger::CKvLogger(const std::string& fileName, bool enabled) : fileName_(fileName) {
    if (fileName_.empty())
        fileName_ = kDefaultLogFileName;
    if (!enabled) {
        SetLastError(-11);
        return;
    }
    // No link is followed and nothing is emptied before the file is known to
    // be a plain file of one name; O_NONBLOCK keeps a planted FIFO from
    // hanging the open.
    int fd = ::open(fileName_.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        int error = errno;
        struct stat st {};
        if (::lstat(fileName_.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            Refuse("is a symbolic link", error);
        else if (::lstat(fileName_.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            Refuse("is not a regular file", error);
        else
            SetLastError(-11, error);
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) {
        int error = errno;
        ::close(fd);
        Refuse(!S_ISREG(st.st_mode) ? "is not a regular file" : "has other names (hard links)", error);
        return;
    }
    // Lock before emptying, so that a second run cannot wipe a log in use.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0 ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        SetLastError(-11, errno);
        ::close(fd);
        return;
    }
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        SetLastError(-11, errno);
        ::close(fd);
    }
}

void CKvLogger::Refuse(const std::string& why, int osError) {
    problem_ = "Log file \"" + fileName_ + "\" " + why + ": not logging.";
    SetLastError(-11, osError);
}

CKvLogger::~CKvLogger() {
    if (file_) {
        std::fflush(file_);
        std::fclose(file_);
    }
}

std::string CKvLogger::FormatLine(const std::tm& when, const std::string& text) {
    char stamp[128];
    if (std::strftime(stamp, sizeof stamp, "%c", &when) == 0)
        stamp[0] = '\0';
    std::string line = std::string(stamp) + ": " + text + "\n";
    std::string out;
    out.reserve(line.size() + 8);
    for (char c : line) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

int CKvLogger::Log(const std::string& text) {
    std::lock_guard lock(mutex_);
    if (!file_)
        return -11;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::string line = FormatLine(local, text);
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
    return 0;
}

}  // namespace hvx::updater
