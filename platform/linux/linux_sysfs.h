#pragma once
// Block devices as sysfs lists them under <sysfs>/block: whole disks backed by
// hardware (loop, RAM and device-mapper disks have no "device" link and are
// left out), with their removable flag, size and partitions.

#include "platform/drive_view.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hvx::platform::linux_sysfs {

struct BlockDevice {
    std::string name;                     // kernel name, also the node name under /dev
    bool removable = false;               // the "removable" attribute
    std::uint64_t size_bytes = 0;         // "size" is in 512-byte units whatever the sector size
    std::vector<std::string> partitions;  // in partition-number order
    std::string vendor;                   // device/vendor: the INQUIRY vendor, trailing blanks cut
    std::string model;                    // device/model: the INQUIRY product, trailing blanks cut

    DriveType drive_type() const;
};

// The hardware block devices under `sysfs_root`/block, sorted by name. A
// missing or unreadable tree gives an empty list.
std::vector<BlockDevice> scan_block_devices(const std::filesystem::path& sysfs_root);

}  // namespace hvx::platform::linux_sysfs
