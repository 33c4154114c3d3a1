#pragma once
// Raw disks on Windows: the volume behind a drive letter ("\\.\X:") or a
// whole disk ("\\.\PhysicalDriveN"), with sector I/O at 64-bit offsets,
// pass-through, the volume locks, geometry and the MBR layout. A whole
// disk's lock and dismount act on every volume the disk holds.

#include "platform/raw_disk.h"

#include <memory>
#include <optional>
#include <string>

namespace hvx::platform::windows {

enum class RawDiskKind { Volume, WholeDisk };

// Opens `path` as a raw disk of `kind`; `disk_number` names the disk it is or
// lies on, when known (for the USB identity and a whole disk's volumes). A
// plain file opens too, which the tests use for the sector I/O.
std::unique_ptr<RawDisk> open_raw_disk(const std::wstring& path, RawDiskKind kind,
                                       std::optional<std::uint32_t> disk_number, int& os_error);

// Vendor and product id from a USB device instance id
// ("USB\VID_2A7B&PID_6400\..."), any case; nullopt for anything else.
std::optional<UsbIdentity> usb_identity_from_instance_id(const std::string& instance_id);

// The USB identity of disk `number`: its device node's USB ancestor.
std::optional<UsbIdentity> usb_identity_of_disk(std::uint32_t number);

}  // namespace hvx::platform::windows
