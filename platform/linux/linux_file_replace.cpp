#include "platform/file_replace.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace hvx::platform {

bool replace_file_atomically(const std::filesystem::path& target, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::path temp = target;
    temp += ".tmp" + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    // Rename last, so a reader sees the old value or the new one, never a part.
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool flush_to_disk(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Some file systems cannot flush a folder (EINVAL): their renames are
    // as safe as they will get.
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

bool folder_is_writable(const std::filesystem::path& folder) { return ::access(folder.c_str(), W_OK) == 0; }

}  // namespace hvx::platform
