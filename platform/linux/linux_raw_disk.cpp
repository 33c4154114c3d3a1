/*
 * Opens a disk or its first partition and carries out sector I/O, SCSI commands, locking,
 * unmounting and partition table changes on it. The provider turns a letter or number into a
 * BlockDevice, volume_nodes or physical_nodes picks the device nodes, and open_linux_raw_disk
 * opens them and hands the descriptors to a LinuxRawDisk, which owns them from then on. The io and
 * disk descriptors may be one and the same, and closing, locking and the partition re-read all
 * depend on that. Callers dismount before they lock, because lock() refuses a disk with mounts.
 */
#include "platform/linux/linux_raw_disk.h"

#include "platform/linux/linux_mount_table.h"
#include "platform/linux/linux_sg_io.h"
#include "platform/linux/linux_sg_node.h"
#include "platform/linux/linux_udisks.h"
#include "platform/linux/linux_usb_parent.h"
#include "platform/linux/linux_volume.h"
#include "platform/partition_table.h"
#include "platform/platform.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/blkpg.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace hvx::platform {

namespace fs = std::filesystem;

namespace {

// Tells whether a mount table source means `node`. The names may differ and still match: a source
// given as a symlink under /dev/disk/by-uuid resolves to the same canonical path as /dev/sdb1.
bool source_is(const std::string& source, const fs::path& node) {
    if (source == node.native())
        return true;
    // Sources such as "tmpfs" or "proc" are not paths; canonical() would look them up relative to
    // the working directory.
    if (source.empty() || source.front() != '/')
        return false;
    std::error_code ec1, ec2;
    fs::path a = fs::canonical(source, ec1);
    fs::path b = fs::canonical(node, ec2);
    // A path that cannot be resolved counts as no match.
    return !ec1 && !ec2 && a == b;
}

// Without O_CREAT, O_EXCL has a meaning for block devices alone: the open fails with EBUSY while
// the kernel has the device in use, as by a mount.
int open_node(const fs::path& node, bool exclusive) {
    int flags = O_RDWR | O_CLOEXEC | (exclusive ? O_EXCL : 0);
    return ::open(node.c_str(), flags);
}

// Calls that can fail return 0 or an errno value, apart from pass_through, which puts its outcome
// in a ScsiResult.
class LinuxRawDisk : public RawDisk {
public:
    LinuxRawDisk(LinuxDiskNodes nodes, LinuxSystemPaths paths, int io_fd, int disk_fd, bool block_device, int sg_fd)
        : nodes_(std::move(nodes)),
          paths_(std::move(paths)),
          io_fd_(io_fd),
          disk_fd_(disk_fd),
          sg_fd_(sg_fd),
          block_device_(block_device) {}

    ~LinuxRawDisk() override {
        if (sg_fd_ >= 0)
            ::close(sg_fd_);
        // For a whole disk both fields hold one descriptor. Closing it twice could close an
        // unrelated file that had been given the number in between.
        if (disk_fd_ != io_fd_ && disk_fd_ >= 0)
            ::close(disk_fd_);
        if (io_fd_ >= 0)
            ::close(io_fd_);
    }

    std::string name() const override { return nodes_.io_node.string(); }

    ScsiResult pass_through(ScsiCommand& command) override {
        // The disk's sg node, opened for reading and writing, takes the vendor
        // commands the block node passes only for CAP_SYS_RAWIO.
        if (sg_fd_ >= 0)
            return linux_sg::execute(sg_fd_, command);
        // A plain file takes no SCSI commands. The answer is the one linux_sg::failed_call gives
        // for ENOTTY, so callers see a single form of "not supported".
        if (!block_device_) {
            ScsiResult result;
            result.transport = TransportResult::NotSupported;
            result.os_error = ENOTTY;
            return result;
        }
        return linux_sg::execute(disk_fd_, command);
    }

    // Fills the whole of `data` or returns an error; after an error the front of the buffer may
    // already be overwritten. pread may return less than asked: if 4096 bytes are wanted and 1024
    // arrive, the next round reads 3072 at offset + 1024.
    int read(std::uint64_t offset, std::span<std::uint8_t> data) override {
        std::size_t done = 0;
        while (done < data.size()) {
            ssize_t n = ::pread(io_fd_, data.data() + done, data.size() - done, off_t(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return errno;
            if (n == 0)
                return EIO;  // past the end
            done += std::size_t(n);
        }
        return 0;
    }

    // Loops over short writes as read() does, then flushes before it drops the cached pages:
    // POSIX_FADV_DONTNEED leaves dirty pages in the cache, so the order matters. An error can come
    // after part of the data has been written. The partition re-read runs for a write at offset 0
    // through the whole-disk descriptor; offset 0 of a partition is not the disk's first sector.
    int write(std::uint64_t offset, std::span<const std::uint8_t> data) override {
        std::size_t done = 0;
        while (done < data.size()) {
            ssize_t n = ::pwrite(io_fd_, data.data() + done, data.size() - done, off_t(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return errno;
            if (n == 0)
                return ENOSPC;
            done += std::size_t(n);
        }
        // The written sectors must be on the medium, and a read-back must
        // come from it rather than from the page cache.
        if (::fdatasync(io_fd_) != 0)
            return errno;
        ::posix_fadvise(io_fd_, off_t(offset), off_t(data.size()), POSIX_FADV_DONTNEED);
        // A whole disk's first sector holds its partition table: the kernel
        // goes on with the partitions it read until asked again, and the
        // volume it shows would not be the one just laid out. The sectors
        // are written either way; a kernel that cannot read the table now
        // (a partition still in use) reads it when the disk comes again.
        if (block_device_ && io_fd_ == disk_fd_ && offset == 0 && !data.empty())
            reread_partitions();
        return 0;
    }

    // Looks for mounts on all of the view's nodes first, because the O_EXCL open covers the io
    // node, while a whole-disk view also counts its partitions. A second call while locked does
    // nothing.
    int lock() override {
        if (locked_)
            return 0;
        if (mounted())
            return EBUSY;
        return reopen_io(true);
    }

    int unlock() override {
        if (!locked_)
            return 0;
        return reopen_io(false);
    }

    // Unmounts whatever the mount table lists for the view's nodes, and returns 0 when there is
    // nothing to unmount. The first failure ends the walk, and mounts already undone stay undone.
    int dismount() override {
        for (const auto& entry : linux_mounts::read_mount_table(paths_.mount_table))
            for (const auto& node : nodes_.mount_nodes) {
                // Moves on when the source is another device or when umount2 succeeds; what
                // follows handles a failed unmount.
                if (!source_is(entry.source, node) || ::umount2(entry.mount_point.c_str(), 0) == 0)
                    continue;
                // Saved at once, since the calls below may change errno. If udisks2 fails too, the
                // caller gets this EPERM.
                const int error = errno;
                // Not root: as the desktop's own tools do, through udisks2,
                // which asks polkit whether this user may.
                if (error != EPERM || linux_udisks::unmount(node.filename().string()) != 0)
                    return error;
            }
        return 0;
    }

    // A block device reports its size and sector size through ioctls; a plain file uses its length
    // and 512-byte sectors. `out` is written on success alone.
    int geometry(DiskGeometry& out) override {
        std::uint64_t size = 0;
        std::uint32_t sector = 512;
        if (block_device_) {
            int ssz = 0;
            if (::ioctl(disk_fd_, BLKGETSIZE64, &size) != 0 || ::ioctl(disk_fd_, BLKSSZGET, &ssz) != 0)
                return errno;
            sector = std::uint32_t(ssz);
        } else {
            struct stat st {};
            if (::fstat(disk_fd_, &st) != 0)
                return errno;
            size = std::uint64_t(st.st_size);
        }
        // No geometry can be made from this size, which the caller sees as a drive without a
        // medium.
        auto g = geometry_from_size(size, sector, nodes_.removable);
        if (!g)
            return ENOMEDIUM;
        out = *g;
        return 0;
    }

    // Reads from the whole disk even when the view is a partition, as the table lies in the disk's
    // first sector.
    int get_layout(PartitionLayout& out) override {
        DiskGeometry g;
        if (int err = geometry(g); err != 0)
            return err;
        // At least kMbrBytes, so the parser has a full table to look at, and a whole sector where
        // sectors are larger.
        std::vector<std::uint8_t> sector(std::max<std::size_t>(g.bytes_per_sector, kMbrBytes));
        if (int err = read_disk(0, sector); err != 0)
            return err;
        out = parse_partition_table(sector, g.bytes_per_sector);
        return 0;
    }

    // Reads the first sector, lets write_partition_table change it in memory, and writes it back
    // whole; an error before the pwrite leaves the disk untouched. Unlike write(), this returns a
    // failed re-read as an error, although the new table is on the disk by then.
    int set_layout(const PartitionLayout& layout) override {
        DiskGeometry g;
        if (int err = geometry(g); err != 0)
            return err;
        std::vector<std::uint8_t> sector(std::max<std::size_t>(g.bytes_per_sector, kMbrBytes));
        if (int err = read_disk(0, sector); err != 0)
            return err;
        if (int err = write_partition_table(sector, layout, g); err != 0)
            return err;
        if (::pwrite(disk_fd_, sector.data(), sector.size(), 0) != ssize_t(sector.size()))
            return errno ? errno : EIO;
        if (::fsync(disk_fd_) != 0)
            return errno;
        return block_device_ ? reread_partitions() : 0;
    }

    std::optional<UsbIdentity> usb_identity() override {
        if (nodes_.disk_name.empty())
            return std::nullopt;
        return linux_sysfs::usb_identity_of(paths_.sysfs, nodes_.disk_name);
    }

private:
    // The kernel reads a new table only when asked to. One built without
    // the table's format reads no partition from it, and the volume would
    // then be the whole disk: such a kernel is told the partitions, as the
    // table on the disk has them. One it read already is busy (EBUSY) and
    // stays.
    int reread_partitions() {
        // BLKSSZGET fills an int. The size is asked of the device here rather than taken from
        // geometry(), so the re-read does not depend on the medium's total size.
        int sector_bytes = 0;
        if (::ioctl(disk_fd_, BLKSSZGET, &sector_bytes) != 0)
            return errno;
        std::vector<std::uint8_t> sector(std::max<std::size_t>(std::size_t(sector_bytes), kMbrBytes));
        if (int err = read_disk(0, sector); err != 0)
            return err;
        // Has the kernel drop its partitions and read the table again. It fails with EBUSY while a
        // partition is in use, and the loop below is then not reached.
        if (::ioctl(disk_fd_, BLKRRPART) != 0)
            return errno;
        const PartitionLayout layout = parse_partition_table(sector, std::uint32_t(sector_bytes));
        for (const PartitionEntry& entry : layout.partitions) {
            // Empty table slots have no partition to announce.
            if (entry.type == 0 || entry.length_bytes == 0 || entry.number == 0)
                continue;
            // BLKPG takes bytes, not sectors: a partition at sector 2048 of a disk with 512-byte
            // sectors has start 1048576.
            blkpg_partition partition{};
            partition.start = static_cast<long long>(entry.start_bytes);
            partition.length = static_cast<long long>(entry.length_bytes);
            partition.pno = static_cast<int>(entry.number);
            blkpg_ioctl_arg request{};
            request.op = BLKPG_ADD_PARTITION;
            request.datalen = sizeof partition;
            request.data = &partition;
            // EBUSY means the kernel's own read already added this partition. Other errors end the
            // loop and leave the later entries unannounced.
            if (::ioctl(disk_fd_, BLKPG, &request) != 0 && errno != EBUSY)
                return errno;
        }
        return 0;
    }

    // Reads the mount table afresh on each call, so mounts made since the disk was opened count
    // too.
    bool mounted() const {
        for (const auto& entry : linux_mounts::read_mount_table(paths_.mount_table))
            for (const auto& node : nodes_.mount_nodes)
                if (source_is(entry.source, node))
                    return true;
        return false;
    }

    // Takes or gives up exclusive use of the disk: a block device's io node
    // is opened again with or without O_EXCL; a plain file has nothing to
    // reopen.
    int reopen_io(bool exclusive) {
        if (block_device_) {
            // The new descriptor is opened before the old one is closed. When the open fails, the
            // old one stays usable and `locked_` keeps its value.
            int fd = open_node(nodes_.io_node, exclusive);
            if (fd < 0)
                return errno;
            replace_io_fd(fd);
        }
        locked_ = exclusive;
        return 0;
    }

    void replace_io_fd(int fd) {
        // Must be worked out before `io_fd_` changes. With a shared descriptor, `disk_fd_` would
        // otherwise go on naming the one just closed.
        bool shared = disk_fd_ == io_fd_;
        ::close(io_fd_);
        io_fd_ = fd;
        if (shared)
            disk_fd_ = fd;
    }

    // A single pread without the loop of read(): a short read is an error here, as the callers
    // need the full sector.
    int read_disk(std::uint64_t offset, std::span<std::uint8_t> data) {
        ssize_t n = ::pread(disk_fd_, data.data(), data.size(), off_t(offset));
        if (n < 0)
            return errno;
        return std::size_t(n) == data.size() ? 0 : EIO;
    }

    LinuxDiskNodes nodes_;
    LinuxSystemPaths paths_;
    // Equal to `disk_fd_` when both nodes are the same; replace_io_fd keeps the two in step.
    int io_fd_;
    int disk_fd_;
    int sg_fd_;  // the disk's sg node opened read-write, or -1
    bool block_device_;
    // Follows the last reopen_io that succeeded. For a plain file it is the whole of the lock.
    bool locked_ = false;
};

}  // namespace

// Disk "sdb" with partition "sdb1" gives io node /dev/sdb1 and disk node /dev/sdb; without
// partitions both are /dev/sdb. `partitions` is sorted by number, so front() is the lowest.
LinuxDiskNodes volume_nodes(const linux_sysfs::BlockDevice& device, const fs::path& dev_root) {
    LinuxDiskNodes nodes;
    nodes.disk_node = dev_root / device.name;
    nodes.io_node = device.partitions.empty() ? nodes.disk_node : dev_root / device.partitions.front();
    nodes.disk_name = device.name;
    nodes.mount_nodes = {nodes.io_node};
    nodes.removable = device.removable;
    return nodes;
}

// For "sdb" with "sdb1" and "sdb2" the mount nodes are all three, so a mounted partition blocks
// lock() and dismount() reaches it.
LinuxDiskNodes physical_nodes(const linux_sysfs::BlockDevice& device, const fs::path& dev_root) {
    LinuxDiskNodes nodes;
    nodes.disk_node = dev_root / device.name;
    nodes.io_node = nodes.disk_node;
    nodes.disk_name = device.name;
    nodes.mount_nodes = {nodes.disk_node};
    for (const auto& partition : device.partitions)
        nodes.mount_nodes.push_back(dev_root / partition);
    nodes.removable = device.removable;
    return nodes;
}

// Returns null with `os_error` set when the io or disk node cannot be opened. A missing sg node is
// no failure: `sg_fd` is then -1 and pass_through uses the disk node.
std::unique_ptr<RawDisk> open_linux_raw_disk(LinuxDiskNodes nodes, LinuxSystemPaths paths, int& os_error) {
    int io_fd = open_node(nodes.io_node, false);
    if (io_fd < 0) {
        os_error = errno;
        return nullptr;
    }
    struct stat st {};
    // When fstat fails the node is treated as a plain file, which turns off the block device
    // ioctls.
    bool block_device = ::fstat(io_fd, &st) == 0 && S_ISBLK(st.st_mode);
    int disk_fd = io_fd;
    if (nodes.disk_node != nodes.io_node) {
        // O_NONBLOCK: the disk answers commands even while it reports no medium.
        disk_fd = ::open(nodes.disk_node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        // No LinuxRawDisk owns the descriptors yet, so `io_fd` has to be closed by hand here.
        if (disk_fd < 0) {
            os_error = errno;
            ::close(io_fd);
            return nullptr;
        }
    }
    os_error = 0;
    const int sg_fd = nodes.disk_name.empty()
                          ? -1
                          : linux_sysfs::open_sg_node(paths.sysfs, paths.dev, nodes.disk_name, paths.open_node);
    return std::make_unique<LinuxRawDisk>(std::move(nodes), std::move(paths), io_fd, disk_fd, block_device, sg_fd);
}

LinuxRawDiskProvider::LinuxRawDiskProvider(LinuxSystemPaths paths, LetterResolver resolver)
    : paths_(std::move(paths)), resolver_(std::move(resolver)) {
    // The default resolver looks up the current platform's drive view at each call, not at
    // construction. With a view that is not a LinuxDriveView, no letter resolves and the open ends
    // in ENOENT.
    if (!resolver_)
        resolver_ = [](char letter) -> std::optional<linux_sysfs::BlockDevice> {
            if (auto* view = dynamic_cast<LinuxDriveView*>(&current().drives()))
                return view->device_at(letter);
            return std::nullopt;
        };
}

std::unique_ptr<RawDisk> LinuxRawDiskProvider::open_letter(char letter, bool whole_disk, int& os_error) {
    auto device = resolver_(letter);
    if (!device) {
        os_error = ENOENT;
        return nullptr;
    }
    LinuxDiskNodes nodes = whole_disk ? physical_nodes(*device, paths_.dev) : volume_nodes(*device, paths_.dev);
    // `paths_` is copied, because the provider needs it again for later opens.
    return open_linux_raw_disk(std::move(nodes), paths_, os_error);
}

std::unique_ptr<RawDisk> LinuxRawDiskProvider::open_volume(char letter, int& os_error) {
    return open_letter(letter, false, os_error);
}

std::unique_ptr<RawDisk> LinuxRawDiskProvider::open_disk_of_volume(char letter, int& os_error) {
    return open_letter(letter, true, os_error);
}

// The number is an index into a fresh scan sorted by name, so it can mean another disk once one is
// added or removed.
std::unique_ptr<RawDisk> LinuxRawDiskProvider::open_physical(int number, int& os_error) {
    auto devices = linux_sysfs::scan_block_devices(paths_.sysfs);
    if (number < 0 || std::size_t(number) >= devices.size()) {
        os_error = ENOENT;
        return nullptr;
    }
    return open_linux_raw_disk(physical_nodes(devices[std::size_t(number)], paths_.dev), paths_, os_error);
}

std::unique_ptr<RawDiskProvider> make_linux_raw_disks() { return std::make_unique<LinuxRawDiskProvider>(); }

}  // namespace hvx::platform
