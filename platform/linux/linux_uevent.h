#pragma once
// Kernel uevents as a NETLINK_KOBJECT_UEVENT socket delivers them: a header
// "action@devpath" followed by NUL-separated KEY=value fields.

#include "platform/device_notifier.h"

#include <optional>
#include <span>
#include <string>

namespace hvx::platform::linux_uevent {

struct Uevent {
    std::string action;     // add, remove, change, bind...
    std::string devpath;    // under /sys, e.g. /devices/.../block/sdb
    std::string subsystem;  // block, usb, scsi...
    std::string devname;    // sdb, sdb1
    std::string devtype;    // disk, partition
};

// Empty for anything that is not a kernel uevent (udev's own "libudev"
// messages, a header without '@', a message without ACTION or SUBSYSTEM).
// Fields ACTION and DEVPATH win over the header's copies.
std::optional<Uevent> parse(std::span<const char> message);

// What a uevent means to the drive view: a block device (disk or partition)
// added or removed. Virtual block devices (loop, RAM, device mapper) and every
// other event give nothing.
std::optional<DeviceChange> block_device_change(const Uevent& event);

}  // namespace hvx::platform::linux_uevent
