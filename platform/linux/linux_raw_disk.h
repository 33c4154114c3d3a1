#pragma once
// Raw disks on Linux. A volume is the first partition of the disk behind a
// drive letter (the whole disk when it has no partition table); a physical
// disk is the whole disk. Sector I/O goes to that node; pass-through (SG_IO),
// geometry and the partition table go to the whole disk, because the kernel
// takes SCSI commands on whole disks only. Exclusive use is an O_EXCL open,
// which the kernel refuses while anything is mounted from the node.

#include "platform/linux/linux_drive_view.h"
#include "platform/linux/linux_sysfs.h"
#include "platform/raw_disk.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hvx::platform {

struct LinuxDiskNodes {
    std::filesystem::path io_node;    // sector I/O and exclusive use
    std::filesystem::path disk_node;  // pass-through, geometry, partition table
    std::string disk_name;            // kernel name, for sysfs ("" for none)
    // Nodes whose mounts count as the view's own: the io node, and for a
    // whole-disk view its partitions as well.
    std::vector<std::filesystem::path> mount_nodes;
    bool removable = true;
};

// The nodes of `device`'s volume view (first partition, else the disk) or
// of its whole disk.
LinuxDiskNodes volume_nodes(const linux_sysfs::BlockDevice& device, const std::filesystem::path& dev_root);
LinuxDiskNodes physical_nodes(const linux_sysfs::BlockDevice& device, const std::filesystem::path& dev_root);

// Opens the nodes for reading and writing. A plain file works as a disk too
// (no pass-through, no partition re-read), which the tests use.
std::unique_ptr<RawDisk> open_linux_raw_disk(LinuxDiskNodes nodes, LinuxSystemPaths paths, int& os_error);

class LinuxRawDiskProvider : public RawDiskProvider {
public:
    using LetterResolver = std::function<std::optional<linux_sysfs::BlockDevice>(char)>;
    // `resolver` gives the device behind a letter (the platform's drive view
    // by default).
    explicit LinuxRawDiskProvider(LinuxSystemPaths paths = {}, LetterResolver resolver = {});

    std::unique_ptr<RawDisk> open_volume(char letter, int& os_error) override;
    // Disks are numbered in kernel-name order.
    std::unique_ptr<RawDisk> open_physical(int number, int& os_error) override;
    // The whole disk whose partition (or itself) the letter stands for.
    std::unique_ptr<RawDisk> open_disk_of_volume(char letter, int& os_error) override;

private:
    // The device behind `letter`, as its volume view or its whole disk.
    std::unique_ptr<RawDisk> open_letter(char letter, bool whole_disk, int& os_error);

    LinuxSystemPaths paths_;
    LetterResolver resolver_;
};

}  // namespace hvx::platform
