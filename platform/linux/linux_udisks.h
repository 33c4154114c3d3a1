#pragma once
// Unmounting through udisks2 on the system D-Bus, as the desktop's own file
// manager does it: udisks asks polkit, which lets the user at the seat unmount
// a removable volume without root. GIO is loaded at run time (as for the
// autoplay setting), so neither building nor running needs it; without it,
// or without a system bus, the unmount is simply not possible this way.

#include <string>

namespace hvx::platform::linux_udisks {

// udisks' object path of the block device `name` ("sdb1" gives
// "/org/freedesktop/UDisks2/block_devices/sdb1"); bytes other than ASCII
// letters and digits are written as _XX, as udisks escapes them.
std::string block_object_path(const std::string& name);

// Unmounts the file system on the block device `name`. 0 once it is not
// mounted; else ENOSYS (no GIO, no system bus or no udisks), EPERM (polkit
// refused) or EIO, with the bus's message in `detail`.
int unmount(const std::string& name, std::string* detail = nullptr);

}  // namespace hvx::platform::linux_udisks
