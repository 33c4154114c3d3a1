/*
 * Wraps the Win32 device calls for volumes and physical disks, and translates MBR drive layouts
 * between the system's variable-length bytes and PartitionLayout. open_device yields the handle
 * that the query functions work on. Errors leave as errno-style numbers: query_geometry returns
 * one, the other device functions fill os_error, and EIO stands for an answer that arrived but is
 * too short or unusable. The two layout functions touch no device, only byte buffers.
 */
#include "platform/windows/windows_disk_queries.h"

#include "platform/windows/windows_text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <winioctl.h>

namespace hvx::platform::windows {

// Either case is accepted: 'c' gives \\.\C: as the path. No backslash follows the colon, because
// with one the path would name the root folder instead of the volume.
std::wstring volume_device_path(char letter) {
    const int upper = std::toupper(static_cast<unsigned char>(letter));
    if (upper < 'A' || upper > 'Z')
        return {};
    return std::wstring(L"\\\\.\\") + wchar_t(upper) + L":";
}

std::wstring physical_drive_path(int number) { return L"\\\\.\\PhysicalDrive" + std::to_wstring(number); }

Handle open_device(const std::wstring& path, int& os_error, int& write_refusal) {
    write_refusal = 0;
    os_error = 0;
    constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    Handle handle(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr));
    if (handle.valid())
        return handle;
    // Saved before the second CreateFileW can overwrite it. If the retry fails too, os_error still
    // tells why full access was refused, not why the retry failed.
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) {
        // Without administrator rights a volume still answers queries
        // (geometry, device number) on a handle without data access.
        handle.reset(::CreateFileW(path.c_str(), 0, share, nullptr, OPEN_EXISTING, 0, nullptr));
        if (handle.valid()) {
            write_refusal = errno_from_win32(error);
            return handle;
        }
    }
    os_error = errno_from_win32(error);
    return handle;
}

int query_geometry(HANDLE device, DiskGeometry& out) {
    DISK_GEOMETRY g{};
    DWORD returned = 0;
    if (!::DeviceIoControl(device, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &g, sizeof g, &returned, nullptr))
        return last_errno();
    // A zero sector size is refused along with a short answer, so a caller may divide by
    // bytes_per_sector after a return of 0. On failure, out is left as it was.
    if (returned < sizeof g || g.BytesPerSector == 0)
        return EIO;
    out.cylinders = g.Cylinders.QuadPart;
    out.media_type = std::uint32_t(g.MediaType);
    out.tracks_per_cylinder = g.TracksPerCylinder;
    out.sectors_per_track = g.SectorsPerTrack;
    out.bytes_per_sector = g.BytesPerSector;
    return 0;
}

std::optional<DeviceNumber> query_device_number(HANDLE device, int& os_error) {
    STORAGE_DEVICE_NUMBER number{};
    DWORD returned = 0;
    if (!::DeviceIoControl(device, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number, &returned,
                           nullptr)) {
        os_error = last_errno();
        return std::nullopt;
    }
    if (returned < sizeof number) {
        os_error = EIO;
        return std::nullopt;
    }
    os_error = 0;
    return DeviceNumber{std::uint32_t(number.DeviceType), number.DeviceNumber, number.PartitionNumber};
}

std::vector<std::uint32_t> volume_disks(HANDLE volume, int& os_error) {
    // VOLUME_DISK_EXTENTS already contains one extent, so this buffer holds eight. If the volume
    // has more, the buffer grows fourfold per round; once it has reached 65536 bytes the error is
    // returned instead, which bounds the loop.
    std::vector<std::uint8_t> buffer(sizeof(VOLUME_DISK_EXTENTS) + 7 * sizeof(DISK_EXTENT));
    DWORD returned = 0;
    for (;;) {
        if (::DeviceIoControl(volume, IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, buffer.data(),
                              DWORD(buffer.size()), &returned, nullptr))
            break;
        const DWORD error = ::GetLastError();
        if ((error == ERROR_MORE_DATA || error == ERROR_INSUFFICIENT_BUFFER) && buffer.size() < 65536) {
            buffer.resize(buffer.size() * 4);
            continue;
        }
        os_error = errno_from_win32(error);
        return {};
    }
    std::vector<std::uint32_t> disks;
    const auto* extents = reinterpret_cast<const VOLUME_DISK_EXTENTS*>(buffer.data());
    // Counts the extents that the returned bytes can hold. With 24-byte extents starting at offset
    // 8, 56 bytes give (56 - 8) / 24 = 2, and a larger NumberOfDiskExtents is cut to that.
    const std::size_t room = (returned - offsetof(VOLUME_DISK_EXTENTS, Extents)) / sizeof(DISK_EXTENT);
    const std::size_t count = std::min<std::size_t>(extents->NumberOfDiskExtents, room);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t disk = extents->Extents[i].DiskNumber;
        // Several extents on one disk count once, in order of first appearance: disks 1, 0, 1 give
        // 1, 0.
        if (std::find(disks.begin(), disks.end(), disk) == disks.end())
            disks.push_back(disk);
    }
    os_error = disks.empty() ? EIO : 0;
    return disks;
}

namespace {
constexpr std::size_t kSlots = 4;
constexpr std::size_t kLayoutBytes =
    offsetof(DRIVE_LAYOUT_INFORMATION_EX, PartitionEntry) + kSlots * sizeof(PARTITION_INFORMATION_EX);
}  // namespace

std::optional<PartitionLayout> layout_from_system(const std::vector<std::uint8_t>& bytes) {
    constexpr std::size_t head = offsetof(DRIVE_LAYOUT_INFORMATION_EX, PartitionEntry);
    if (bytes.size() < head)
        return std::nullopt;
    DRIVE_LAYOUT_INFORMATION_EX top{};
    // Only the head is copied, because a table without entries may be shorter than the full
    // structure, which includes one entry. Copying also spares the byte vector any alignment
    // demands.
    std::memcpy(&top, bytes.data(), head);
    if (top.PartitionStyle != PARTITION_STYLE_MBR)
        return std::nullopt;
    // The first four entries of an MBR layout are its primary slots, in
    // order; logical drives of an extended partition follow in groups of four.
    const std::size_t listed = std::min<std::size_t>(top.PartitionCount, kSlots);
    // Only the primary slots have to be there: a PartitionCount of 12 still needs just four
    // entries.
    if (bytes.size() < head + listed * sizeof(PARTITION_INFORMATION_EX))
        return std::nullopt;
    PartitionLayout layout;
    layout.signature = top.Mbr.Signature;
    for (std::size_t i = 0; i < listed; ++i) {
        PARTITION_INFORMATION_EX entry{};
        std::memcpy(&entry, bytes.data() + head + i * sizeof entry, sizeof entry);
        if (entry.PartitionStyle != PARTITION_STYLE_MBR)
            return std::nullopt;
        // Entries keep their index, so a used slot that follows an unused one does not move up.
        PartitionEntry& slot = layout.partitions[i];
        if (entry.Mbr.PartitionType == 0)
            continue;  // an unused slot stays all zero
        slot.start_bytes = std::uint64_t(entry.StartingOffset.QuadPart);
        slot.length_bytes = std::uint64_t(entry.PartitionLength.QuadPart);
        slot.hidden_sectors = entry.Mbr.HiddenSectors;
        slot.number = entry.PartitionNumber;
        slot.type = entry.Mbr.PartitionType;
        slot.boot = entry.Mbr.BootIndicator != 0;
        slot.recognized = entry.Mbr.RecognizedPartition != 0;
    }
    return layout;
}

// A layout read from a table of two entries is written back with four, the last two empty.
std::vector<std::uint8_t> layout_to_system(const PartitionLayout& layout) {
    constexpr std::size_t head = offsetof(DRIVE_LAYOUT_INFORMATION_EX, PartitionEntry);
    std::vector<std::uint8_t> bytes(kLayoutBytes, 0);
    DRIVE_LAYOUT_INFORMATION_EX top{};
    top.PartitionStyle = PARTITION_STYLE_MBR;
    top.PartitionCount = kSlots;
    top.Mbr.Signature = layout.signature;
    std::memcpy(bytes.data(), &top, head);
    for (std::size_t i = 0; i < kSlots; ++i) {
        const PartitionEntry& slot = layout.partitions[i];
        PARTITION_INFORMATION_EX entry{};
        entry.PartitionStyle = PARTITION_STYLE_MBR;
        // Set outside the type test so that empty slots are rewritten as well; otherwise an old
        // entry could stay on the disk.
        entry.RewritePartition = TRUE;
        if (slot.type != 0) {
            entry.StartingOffset.QuadPart = LONGLONG(slot.start_bytes);
            entry.PartitionLength.QuadPart = LONGLONG(slot.length_bytes);
            entry.PartitionNumber = slot.number;
            entry.Mbr.PartitionType = slot.type;
            entry.Mbr.BootIndicator = slot.boot;
            entry.Mbr.RecognizedPartition = slot.recognized;
            entry.Mbr.HiddenSectors = slot.hidden_sectors;
        }
        std::memcpy(bytes.data() + head + i * sizeof entry, &entry, sizeof entry);
    }
    return bytes;
}

}  // namespace hvx::platform::windows
