/*
 * Opens a block device node, sends SCSI commands to it and works out its geometry. open falls back
 * to a read-only handle when a writable one is refused and keeps that errno, which pass_through
 * later returns for commands that send data. An sg descriptor, when given, carries all commands
 * instead. It belongs to the volume from the call to open on, and is closed even when open fails.
 */
#include "platform/linux/linux_volume.h"

#include "platform/linux/linux_sg_io.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace hvx::platform {

namespace {

// Windows MEDIA_TYPE values the geometry carries.
constexpr std::uint32_t kRemovableMedia = 11;
constexpr std::uint32_t kFixedMedia = 12;
constexpr std::uint32_t kHeads = 255;
constexpr std::uint32_t kSectorsPerTrack = 63;

int open_retrying(const char* path, int flags) {
    int fd;
    do
        fd = ::open(path, flags | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

std::optional<DiskGeometry> geometry_from_size(std::uint64_t size_bytes, std::uint32_t sector_bytes,
                                               bool removable) {
    if (size_bytes == 0)
        return std::nullopt;
    if (sector_bytes == 0)
        sector_bytes = 512;
    DiskGeometry g;
    g.media_type = removable ? kRemovableMedia : kFixedMedia;
    g.tracks_per_cylinder = kHeads;
    g.sectors_per_track = kSectorsPerTrack;
    g.bytes_per_sector = sector_bytes;
    // Whole cylinders of 255 * 63 = 16065 sectors, rounded down: 8,000,000,000 bytes in 512-byte
    // sectors are 15,625,000 sectors, or 972 cylinders.
    g.cylinders = std::int64_t(size_bytes / sector_bytes / (kHeads * kSectorsPerTrack));
    return g;
}

std::unique_ptr<LinuxVolume> LinuxVolume::open(const std::filesystem::path& node, bool removable, int sg_fd) {
    // O_NONBLOCK lets a reader without a medium be opened, so the volume can exist before a card
    // is inserted.
    int fd = open_retrying(node.c_str(), O_RDWR | O_NONBLOCK);
    int write_error = 0;
    if (fd < 0) {
        // Saved at once, since the second open may overwrite errno.
        write_error = errno;
        fd = open_retrying(node.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) {
            if (sg_fd >= 0)
                ::close(sg_fd);
            return nullptr;
        }
    }
    return std::unique_ptr<LinuxVolume>(new LinuxVolume(node, fd, write_error, removable, sg_fd));
}

LinuxVolume::LinuxVolume(std::filesystem::path node, int fd, int write_error, bool removable, int sg_fd)
    : node_(std::move(node)), fd_(fd), sg_fd_(sg_fd), write_error_(write_error), removable_(removable) {}

LinuxVolume::~LinuxVolume() {
    if (sg_fd_ >= 0)
        ::close(sg_fd_);
    ::close(fd_);
}

ScsiResult LinuxVolume::pass_through(ScsiCommand& command) {
    // The sg node was opened for reading and writing: it takes every command.
    if (sg_fd_ >= 0)
        return linux_sg::execute(sg_fd_, command);
    // The kernel only lets commands that change the device through a writable handle.
    if (write_error_ != 0 && command.direction == DataDirection::ToDevice)
        return linux_sg::failed_call(write_error_);
    return linux_sg::execute(fd_, command);
}

std::optional<DiskGeometry> LinuxVolume::geometry() {
    // A fresh open without O_NONBLOCK makes the kernel insist on a medium, which fd_ does not.
    int fd = open_retrying(node_.c_str(), O_RDONLY);
    if (fd < 0)
        return std::nullopt;  // ENOMEDIUM when the reader is empty
    std::uint64_t size = 0;
    int sector = 0;
    bool sized = ::ioctl(fd, BLKGETSIZE64, &size) == 0;
    // The size is essential, but an unknown sector size is passed on as 0 and becomes 512.
    if (::ioctl(fd, BLKSSZGET, &sector) != 0)
        sector = 0;
    ::close(fd);
    if (!sized)
        return std::nullopt;
    return geometry_from_size(size, sector > 0 ? std::uint32_t(sector) : 0, removable_);
}

}  // namespace hvx::platform
