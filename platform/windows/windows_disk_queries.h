#pragma once
// Queries shared by the drive view and the raw disks: opening a volume or
// disk device, its geometry, the disk number behind a handle, and the
// partition table in the form the shared interface uses.

#include "platform/drive_view.h"
#include "platform/raw_disk.h"
#include "platform/windows/windows_handle.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hvx::platform::windows {

// "\\.\X:" for a drive letter (upper-cased), empty for anything but A to Z.
std::wstring volume_device_path(char letter);
std::wstring physical_drive_path(int number);

// Opens a device for reading and writing, shared for both. When write access
// is refused, the device is opened without data access (queries still work)
// and `write_refusal` receives the errno-style reason; otherwise it is 0.
Handle open_device(const std::wstring& path, int& os_error, int& write_refusal);

// IOCTL_DISK_GET_DRIVE_GEOMETRY; 0 or an errno-style error.
int query_geometry(HANDLE device, DiskGeometry& out);

// The storage device number (IOCTL_STORAGE_GET_DEVICE_NUMBER): the number of
// the disk the handle belongs to, and the partition on it (0: the whole disk).
struct DeviceNumber {
    std::uint32_t device_type = 0;
    std::uint32_t disk = 0;
    std::uint32_t partition = 0;
};
std::optional<DeviceNumber> query_device_number(HANDLE device, int& os_error);

// The disks a volume lies on (IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS); a
// volume that spans several disks lists each.
std::vector<std::uint32_t> volume_disks(HANDLE volume, int& os_error);

// The four primary slots of an MBR drive layout as the system reports it
// (DRIVE_LAYOUT_INFORMATION_EX bytes), or nullopt when the bytes are not an
// MBR layout or are cut short.
std::optional<PartitionLayout> layout_from_system(const std::vector<std::uint8_t>& bytes);
// The DRIVE_LAYOUT_INFORMATION_EX bytes that write `layout` (four slots,
// every one rewritten).
std::vector<std::uint8_t> layout_to_system(const PartitionLayout& layout);

}  // namespace hvx::platform::windows
