#pragma once
// The SCSI generic node of a disk. sysfs lists it under
// <sysfs>/block/<disk>/device/scsi_generic/<sgN>. The player's vendor
// commands go through it: the kernel filters SCSI commands sent through a
// block node and lets vendor-specific ones pass only for CAP_SYS_RAWIO, but
// an sg node opened for reading and writing takes them from anyone allowed to
// open it (the kit's udev rule gives the player's sg node to the user at the
// seat).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace hvx::platform::linux_sysfs {

// "sgN" of `disk` (a kernel block name such as "sdb"), or nullopt when sysfs
// names none, or the names are not what the kernel writes ("sg" and digits;
// a disk name with a slash or dots is refused rather than followed).
std::optional<std::string> sg_name_of(const std::filesystem::path& sysfs_root, const std::string& disk);

// Opens `disk`'s sg node under `dev_root` for reading and writing (`open_node`
// with open(2)'s contract, or open(2) itself when empty): the descriptor, or
// -1 when there is none or this user may not open it so.
int open_sg_node(const std::filesystem::path& sysfs_root, const std::filesystem::path& dev_root,
                 const std::string& disk, const std::function<int(const char*, int)>& open_node = {});

}  // namespace hvx::platform::linux_sysfs
