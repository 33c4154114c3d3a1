#include "platform/private_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hvx::platform {

namespace fs = std::filesystem;

namespace {

std::string Error(int err) { return std::strerror(err); }

// What is wrong with a folder's or file's owner and mode; empty when fine.
// Above the program's own folders a sticky folder (/tmp) may be writable by
// all, and a folder writable by the user's own primary group (the private
// group of a umask of 002) by that group.
std::string OwnerAndModeProblem(const struct stat& st, bool above) {
    const uid_t me = ::geteuid();
    if (st.st_uid != me && st.st_uid != 0)
        return "it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    const bool sticky = above && (st.st_mode & S_ISVTX);
    const bool groupOwn = above && st.st_gid == ::getegid() && st.st_uid == me;
    if (((st.st_mode & S_IWOTH) && !sticky) || ((st.st_mode & S_IWGRP) && !sticky && !groupOwn))
        return "other users can write it (mode " + [&] {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
            return std::string(mode);
        }() + ")";
    return {};
}

}  // namespace

bool make_private_folder(const fs::path& own, const fs::path& folder, std::string& why) {
    const fs::path absolute = folder.is_absolute() ? folder : fs::absolute(folder);
    const fs::path ownAbsolute = own.is_absolute() ? own : fs::absolute(own);
    fs::path at;
    bool mine = false;  // at or below `own`
    for (const fs::path& part : absolute.lexically_normal()) {
        if (part.empty())
            continue;
        at /= part;
        if (!mine && at == ownAbsolute.lexically_normal())
            mine = true;
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                why = "cannot use the folder " + at.string() + ": " + Error(errno);
                return false;
            }
            // A missing folder, above the program's own too ($XDG_STATE_HOME
            // before anything used it), is made for this user alone.
            if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) {
                why = "cannot make the folder " + at.string() + ": " + Error(errno);
                return false;
            }
            if (::lstat(at.c_str(), &st) != 0) {
                why = "cannot use the folder " + at.string() + ": " + Error(errno);
                return false;
            }
        }
        if (S_ISLNK(st.st_mode)) {
            if (mine) {
                why = "the folder " + at.string() + " is a link";
                return false;
            }
            // A link above the program's own folders lies in a folder already
            // found safe: only this user or root made it. Its target counts.
            if (::stat(at.c_str(), &st) != 0) {
                why = "cannot use the folder " + at.string() + ": " + Error(errno);
                return false;
            }
        }
        if (!S_ISDIR(st.st_mode)) {
            why = at.string() + " is not a folder";
            return false;
        }
        // A folder of the program's own that an earlier version or a umask
        // left open to others is closed again; one of another user is not
        // touched (and refused below).
        if (mine && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) {
            if (::chmod(at.c_str(), 0700) != 0 || ::lstat(at.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) {
                why = "cannot close the folder " + at.string() + " to other users: " + Error(errno);
                return false;
            }
        }
        if (std::string problem = OwnerAndModeProblem(st, !mine); !problem.empty()) {
            why = "the folder " + at.string() + " is not safe to keep files in: " + problem;
            return false;
        }
    }
    return true;
}

bool write_private_file(const fs::path& file, const std::vector<std::uint8_t>& bytes, std::string& why) {
    // unlink removes a link itself, never its target.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        why = "cannot replace " + file.string() + ": " + Error(errno);
        return false;
    }
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = "cannot create " + file.string() + ": " + Error(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    const int err = errno;
    bool ok = done == bytes.size();
    const bool flushed = ok && (::fsync(fd) == 0 || errno == EINVAL);
    ok = ::close(fd) == 0 && ok && flushed;
    if (!ok) {
        ::unlink(file.c_str());
        why = "cannot write " + file.string() + ": " + Error(done == bytes.size() ? errno : err);
        return false;
    }
    return true;
}

bool read_private_file(const fs::path& file, std::vector<std::uint8_t>& bytes, std::string& why, std::uint64_t most) {
    bytes.clear();
    // O_NONBLOCK: a FIFO planted under the name never holds the read up.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = errno == ELOOP ? file.string() + " is a link" : "cannot open " + file.string() + ": " + Error(errno);
        return false;
    }
    struct stat st {};
    std::string problem;
    if (::fstat(fd, &st) != 0)
        problem = "cannot read " + file.string() + ": " + Error(errno);
    else if (!S_ISREG(st.st_mode))
        problem = file.string() + " is not a regular file";
    else if (std::string owner = OwnerAndModeProblem(st, false); !owner.empty())
        problem = file.string() + " is not safe to read: " + owner;
    else if (static_cast<std::uint64_t>(st.st_size) > most)
        problem = file.string() + " is larger than " + std::to_string(most) + " bytes";
    if (problem.empty()) {
        try {
            bytes.resize(static_cast<std::size_t>(st.st_size));
        } catch (const std::bad_alloc&) {
            problem = "no memory to read " + file.string();
        }
    }
    std::size_t done = 0;
    while (problem.empty() && done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            problem = "cannot read " + file.string() + " completely";
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    char more = 0;
    if (problem.empty() && ::read(fd, &more, 1) > 0)
        problem = file.string() + " grew while it was read";
    ::close(fd);
    if (!problem.empty()) {
        bytes.clear();
        why = problem;
        return false;
    }
    return true;
}

}  // namespace hvx::platform
