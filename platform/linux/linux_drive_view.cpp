/*
 * Answers drive letter queries by turning a letter into a block device: under mutex_, sysfs is
 * scanned, the device names go into letters_, and the letter is looked up against that same
 * snapshot. The device found is returned by value, so reading the mount table and opening nodes
 * happen after the lock is released. letters_ is the changing state that persists from one query
 * to the next, which is why it is touched only with mutex_ held.
 */
#include "platform/linux/linux_drive_view.h"

#include "platform/linux/linux_sg_node.h"

#include "platform/linux/linux_volume.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace hvx::platform {

namespace fs = std::filesystem;

namespace {

// Compares the paths as text first, which needs no file system; only an absolute source that is
// itself a link gets resolved. With /dev/disk/by-label/CARD linked to ../../sdb1, the source
// matches the node /dev/sdb1.
bool names_node(const std::string& source, const fs::path& node) {
    if (source == node.native())
        return true;
    if (source.empty() || source.front() != '/')
        return false;  // "proc", "tmpfs", "server:/export" and the like
    std::error_code ec;
    if (!fs::is_symlink(source, ec))
        return false;
    fs::path target = fs::canonical(source, ec);
    // ec is tested before the second call reuses it. If that call fails it returns an empty path,
    // which the resolved target cannot equal.
    return !ec && target == fs::weakly_canonical(node, ec);
}

}  // namespace

std::optional<fs::path> mount_point_of(const linux_sysfs::BlockDevice& device,
                                       const std::vector<linux_mounts::MountEntry>& table,
                                       const fs::path& dev_root) {
    std::vector<std::string> names{device.name};
    names.insert(names.end(), device.partitions.begin(), device.partitions.end());
    // Names form the outer loop, so a mount of sdb wins over one of sdb1 even when sdb1 stands
    // earlier in the table.
    for (const std::string& name : names) {
        const fs::path node = dev_root / name;
        for (const auto& entry : table)
            if (names_node(entry.source, node))
                return entry.mount_point;
    }
    return std::nullopt;
}

LinuxDriveView::LinuxDriveView(LinuxSystemPaths paths) : paths_(std::move(paths)) {}

std::vector<linux_sysfs::BlockDevice> LinuxDriveView::refresh_locked() {
    // Scanning under the lock keeps two threads from applying snapshots out of order.
    auto devices = linux_sysfs::scan_block_devices(paths_.sysfs);
    std::vector<std::string> names;
    for (const auto& d : devices)
        names.push_back(d.name);
    letters_.update(std::move(names));
    return devices;
}

std::optional<linux_sysfs::BlockDevice> LinuxDriveView::device_at(char letter) {
    std::lock_guard lock(mutex_);
    auto devices = refresh_locked();
    if (auto name = letters_.device_at(letter))
        for (auto& d : devices)
            if (d.name == *name)
                return std::move(d);
    return std::nullopt;
}

DriveType LinuxDriveView::drive_type(char letter) {
    auto device = device_at(letter);
    return device ? device->drive_type() : DriveType::NoRootDir;
}

std::optional<fs::path> LinuxDriveView::root_folder(char letter) {
    auto device = device_at(letter);
    if (!device)
        return std::nullopt;
    return mount_point_of(*device, linux_mounts::read_mount_table(paths_.mount_table), paths_.dev);
}

std::unique_ptr<Volume> LinuxDriveView::open_volume(char letter) {
    auto device = device_at(letter);
    if (!device)
        return nullptr;
    // Name and type come from one snapshot, so both describe the same device even if the letter is
    // reassigned meanwhile.
    return LinuxVolume::open(paths_.dev / device->name, device->drive_type() != DriveType::Fixed,
                             linux_sysfs::open_sg_node(paths_.sysfs, paths_.dev, device->name, paths_.open_node));
}

std::vector<std::string> LinuxDriveView::access_problems() {
    std::vector<linux_sysfs::BlockDevice> devices;
    {
        std::lock_guard lock(mutex_);
        devices = refresh_locked();
    }
    std::vector<std::string> problems;
    for (const auto& d : devices) {
        if (d.vendor.rfind("HVX", 0) != 0)
            continue;
        const fs::path node = paths_.dev / d.name;
        const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
        const int fd = paths_.open_node ? paths_.open_node(node.c_str(), flags) : ::open(node.c_str(), flags);
        // errno is saved at once, since close() and the string building below may change it.
        const int err = errno;
        if (fd >= 0) {
            ::close(fd);
            continue;
        }
        // Other failures, such as a node that is already gone, are not a matter of permission and
        // give no message.
        if (err != EACCES && err != EPERM)
            continue;
        problems.push_back("the recorder " + d.vendor + (d.model.empty() ? "" : " " + d.model) + " at " +
                           node.string() + " cannot be opened by this user (" + std::strerror(err) +
                           "). Install the udev rule 70-hvx-devices.rules (package hvx-cam-udev, see "
                           "docs/install.md), then unplug the recorder and plug it in again");
    }
    return problems;
}

std::vector<std::string> linux_access_problems() { return LinuxDriveView().access_problems(); }

std::vector<char> LinuxDriveView::letters() {
    std::lock_guard lock(mutex_);
    refresh_locked();
    return letters_.letters();
}

}  // namespace hvx::platform
