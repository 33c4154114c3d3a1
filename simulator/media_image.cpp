#include "simulator/media_image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hvx::sim {

namespace {

std::string system_error(const std::string& what, const std::filesystem::path& file) {
    return what + " " + file.string() + ": " + std::strerror(errno);
}

}  // namespace

std::string MediaImage::create(const std::filesystem::path& file, std::uint64_t bytes) {
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return system_error("cannot create", file);
    std::string err;
    if (::ftruncate(fd, off_t(bytes)) != 0)
        err = system_error("cannot size", file);
    ::close(fd);
    return err;
}

MediaImage::MediaImage(std::filesystem::path file) : file_(std::move(file)) {}

MediaImage::~MediaImage() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::string MediaImage::open() {
    if (fd_ >= 0)
        return {};
    fd_ = ::open(file_.c_str(), O_RDWR | O_CLOEXEC);
    return fd_ < 0 ? system_error("cannot open", file_) : std::string{};
}

std::string MediaImage::read(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (auto err = open(); !err.empty())
        return err;
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return system_error("cannot read", file_);
        if (n == 0) {  // past the end of a short file: never written
            std::fill(out.begin() + long(done), out.end(), 0);
            break;
        }
        done += std::size_t(n);
    }
    return {};
}

std::string MediaImage::write(std::uint64_t offset, std::span<const std::uint8_t> in) {
    if (auto err = open(); !err.empty())
        return err;
    std::size_t done = 0;
    while (done < in.size()) {
        ssize_t n = ::pwrite(fd_, in.data() + done, in.size() - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return system_error("cannot write", file_);
        done += std::size_t(n);
    }
    return {};
}

std::string MediaImage::erase(std::uint64_t offset, std::uint64_t length) {
    if (auto err = open(); !err.empty())
        return err;
    if (length == 0)
        return {};
    if (::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(offset), off_t(length)) == 0)
        return {};
    // No hole punching here: overwrite only what holds bytes, so holes stay holes.
    static const std::vector<std::uint8_t> zeros(1 << 16, 0);
    for (auto [start, size] : stored_extents(offset, length)) {
        while (size) {
            std::uint64_t n = std::min<std::uint64_t>(size, zeros.size());
            if (auto err = write(start, std::span(zeros.data(), std::size_t(n))); !err.empty())
                return err;
            start += n;
            size -= n;
        }
    }
    return {};
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> MediaImage::stored_extents(std::uint64_t offset,
                                                                                std::uint64_t length) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> extents;
    if (!open().empty() || length == 0)
        return extents;
    const std::uint64_t end = offset + length;
    std::uint64_t at = offset;
    while (at < end) {
        off_t data = ::lseek(fd_, off_t(at), SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)  // nothing stored from here on
                break;
            extents.assign(1, {offset, length});  // cannot tell: treat all as stored
            return extents;
        }
        if (std::uint64_t(data) >= end)
            break;
        off_t hole = ::lseek(fd_, data, SEEK_HOLE);
        std::uint64_t stop = hole < 0 ? end : std::min<std::uint64_t>(std::uint64_t(hole), end);
        extents.emplace_back(std::uint64_t(data), stop - std::uint64_t(data));
        at = stop;
    }
    return extents;
}

}  // namespace hvx::sim
