/*
 * Does the simulator's file work through Linux system calls, on an open descriptor or directly on
 * a path. SimFile's descriptor must come from a successful open() before reads, writes, sizing or
 * hole calls use it, and those pass their offsets explicitly, so the descriptor's own position
 * carries no state between them. Failures come back as text, an empty optional or false rather
 * than as exceptions thrown here. The path-based functions share nothing with SimFile.
 */
#include "simulator/os/sim_file.h"
#include "simulator/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/falloc.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace hvx::sim::os {

namespace {

// Reads errno, so call it straight after the failing call, before another can overwrite it.
std::string system_error(const char* what, const std::filesystem::path& file) {
    return std::string(what) + " " + file.string() + ": " + std::strerror(errno);
}

}  // namespace

// An error from this close is lost; a caller that needs it calls close() first, which leaves
// nothing to do here.
SimFile::~SimFile() {
    if (handle_ >= 0)
        ::close(int(handle_));
}

bool SimFile::is_open() const { return handle_ >= 0; }

std::string SimFile::open(const std::filesystem::path& file, Mode mode) {
    if (is_open())
        close();
    // Kept even if the open below fails; later errors name the file from it.
    file_ = file;
    int flags = O_RDWR | O_CLOEXEC;
    if (mode != Mode::Existing)
        flags |= O_CREAT;
    if (mode == Mode::Replace)
        flags |= O_TRUNC;
    int fd = ::open(file.c_str(), flags, 0644);
    if (fd < 0)
        return system_error(mode == Mode::Existing ? "cannot open" : "cannot create", file);
    handle_ = fd;
    return {};
}

std::string SimFile::read_at(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& got) {
    got = 0;
    while (got < out.size()) {
        // pread may deliver less than asked, so the loop continues at offset + got. Reading 512
        // bytes at 768 of a 1000-byte file gets 232, then 0, and ends with got = 232 and no error.
        ssize_t n = ::pread(int(handle_), out.data() + got, out.size() - got, off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return system_error("cannot read", file_);
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    return {};
}

std::string SimFile::write_at(std::uint64_t offset, std::span<const std::uint8_t> in) {
    std::size_t done = 0;
    while (done < in.size()) {
        ssize_t n = ::pwrite(int(handle_), in.data() + done, in.size() - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return system_error("cannot write", file_);
        done += std::size_t(n);
    }
    return {};
}

std::optional<std::uint64_t> SimFile::size() {
    struct stat st {};
    if (::fstat(int(handle_), &st) != 0)
        return std::nullopt;
    return std::uint64_t(st.st_size);
}

std::string SimFile::set_size(std::uint64_t bytes) {
    return ::ftruncate(int(handle_), off_t(bytes)) == 0 ? std::string{} : system_error("cannot size", file_);
}

bool SimFile::punch_hole(std::uint64_t offset, std::uint64_t length) {
    // Punching requires KEEP_SIZE: the file's length stays the same even when the range reaches
    // its end. A zero length is refused by the kernel and gives false.
    return ::fallocate(int(handle_), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(offset), off_t(length)) == 0;
}

// Hops from data to hole, clipping to the range. With data at 4096 to 8192 and a request for 0 to
// 6000, SEEK_DATA gives 4096, the hole at 8192 is cut to 6000, and the result is {4096, 1904}. An
// empty list means all hole, unlike nullopt, which means unknown.
std::optional<Extents> SimFile::data_extents(std::uint64_t offset, std::uint64_t length) {
    Extents extents;
    const std::uint64_t end = offset + length;
    std::uint64_t at = offset;
    while (at < end) {
        off_t data = ::lseek(int(handle_), off_t(at), SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)  // nothing stored from here on
                break;
            return std::nullopt;
        }
        if (std::uint64_t(data) >= end)
            break;
        off_t hole = ::lseek(int(handle_), data, SEEK_HOLE);
        // If the hole search fails, the rest of the range counts as data, which is the cautious
        // answer: erase() then scans more but misses nothing.
        std::uint64_t stop = hole < 0 ? end : std::min<std::uint64_t>(std::uint64_t(hole), end);
        extents.emplace_back(std::uint64_t(data), stop - std::uint64_t(data));
        at = stop;
    }
    return extents;
}

std::string SimFile::close() {
    if (handle_ < 0)
        return {};
    int fd = int(handle_);
    // Cleared before the close, so even a failed one is not repeated on a number the system may
    // have given to another file.
    handle_ = -1;
    return ::close(fd) == 0 ? std::string{} : system_error("cannot write", file_);
}

std::string replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    return ec ? ec.message() : std::string{};
}

std::string remove_file(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return ec ? ec.message() : std::string{};
}

std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    // An empty file yields an empty string, not nullopt.
    return text.str();
}

bool append_to_file(const std::filesystem::path& file, const std::string& text) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // Not looped like write_at: a second write could land behind another process's text. A short
    // write therefore counts as failure, though its part stays in the file.
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    return ::close(fd) == 0 && written;
}

std::optional<std::uint64_t> allocated_bytes(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return std::nullopt;
    // st_blocks counts 512-byte units whatever the file system's block size; 8 blocks are 4096
    // bytes.
    return std::uint64_t(st.st_blocks) * 512;
}

unsigned long process_id() { return static_cast<unsigned long>(::getpid()); }

}  // namespace hvx::sim::os

namespace hvx::sim {

std::optional<FileStamp> file_stamp(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return std::nullopt;
    // A file renamed into place differs by inode even if size and modification time match; the
    // change time also moves when a program sets the modification time back.
    return FileStamp{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
                     static_cast<unsigned long long>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec,
                     st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

}  // namespace hvx::sim
