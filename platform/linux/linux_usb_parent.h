#pragma once
// The USB identity of a block device: sysfs links the disk to its SCSI
// device, whose ancestors include the USB device with "idVendor" and
// "idProduct" (hexadecimal text).

#include "platform/raw_disk.h"

#include <filesystem>
#include <optional>
#include <string>

namespace hvx::platform::linux_sysfs {

// Reads "0x2a7b", "2A7B" or "2a7b\n"; nullopt unless the text is 1 to 4 hex digits.
std::optional<std::uint16_t> parse_usb_id(const std::string& text);

// The ids of the nearest ancestor of <sysfs_root>/block/<disk>/device that
// has both files; nullopt when there is none below `sysfs_root`.
std::optional<UsbIdentity> usb_identity_of(const std::filesystem::path& sysfs_root, const std::string& disk);

}  // namespace hvx::platform::linux_sysfs
