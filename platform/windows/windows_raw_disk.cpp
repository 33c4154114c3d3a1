#include "platform/windows/windows_raw_disk.h"

#include "platform/windows/windows_backend.h"
#include "platform/windows/windows_device_interfaces.h"
#include "platform/windows/windows_disk_queries.h"
#include "platform/windows/windows_pass_through.h"
#include "platform/windows/windows_text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>
#include <winioctl.h>

namespace hvx::platform::windows {

namespace {

// Raw devices need sector-aligned buffers; I/O goes through a page-aligned
// buffer of at most this many bytes at a time.
constexpr std::size_t kIoChunk = 1 << 20;

class PageBuffer {
public:
    explicit PageBuffer(std::size_t size)
        : size_(size), data_(static_cast<std::uint8_t*>(
                           ::VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))) {}
    ~PageBuffer() {
        if (data_)
            ::VirtualFree(data_, 0, MEM_RELEASE);
    }
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;
    std::uint8_t* data() { return data_; }
    std::size_t size() const { return size_; }

private:
    std::size_t size_;
    std::uint8_t* data_;
};

OVERLAPPED at_offset(std::uint64_t offset) {
    OVERLAPPED position{};
    position.Offset = DWORD(offset & 0xFFFFFFFFu);
    position.OffsetHigh = DWORD(offset >> 32);
    return position;
}

// A volume control code, tried up to ten times 100 ms apart: another
// program's handle is often closed a moment later.
int volume_control(HANDLE volume, DWORD code) {
    DWORD error = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        DWORD returned = 0;
        if (::DeviceIoControl(volume, code, nullptr, 0, nullptr, 0, &returned, nullptr))
            return 0;
        error = ::GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION)
            break;
        ::Sleep(100);
    }
    // A lock refused because others use the volume is the interface's EBUSY.
    if (code == FSCTL_LOCK_VOLUME && (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION))
        return EBUSY;
    return errno_from_win32(error);
}

// Every volume of the system (lettered or not) that lies on disk `disk`.
// A volume that cannot be examined makes the answer unknown (`os_error`):
// a lock that skipped it could leave a mounted file system on the disk.
// Volumes that lie on no disk at all (optical, network) are no such case.
std::vector<std::wstring> volumes_on_disk(std::uint32_t disk, int& os_error) {
    std::vector<std::wstring> found;
    os_error = 0;
    wchar_t name[MAX_PATH] = {};
    HANDLE search = ::FindFirstVolumeW(name, MAX_PATH);
    if (search == INVALID_HANDLE_VALUE) {
        os_error = last_errno();
        return found;
    }
    do {
        std::wstring path(name);
        if (!path.empty() && path.back() == L'\\')
            path.pop_back();  // the volume device, not its root folder
        Handle volume(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
        if (!volume.valid()) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_NOT_READY || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                continue;  // no medium, or gone since it was listed
            os_error = errno_from_win32(error);
            break;
        }
        int extents_error = 0;
        auto disks = volume_disks(volume.get(), extents_error);
        if (disks.empty() && extents_error != ENOTSUP) {
            os_error = extents_error;
            break;
        }
        if (std::find(disks.begin(), disks.end(), disk) != disks.end())
            found.push_back(path);
    } while (::FindNextVolumeW(search, name, MAX_PATH));
    ::FindVolumeClose(search);
    return found;
}

class WindowsRawDisk : public RawDisk {
public:
    WindowsRawDisk(Handle handle, std::wstring path, RawDiskKind kind, std::optional<std::uint32_t> disk,
                   int write_refusal)
        : handle_(std::move(handle)), path_(std::move(path)), kind_(kind), disk_(disk), write_refusal_(write_refusal) {}

    ~WindowsRawDisk() override { unlock(); }

    std::string name() const override { return narrow(path_); }

    ScsiResult pass_through(ScsiCommand& command) override {
        if (write_refusal_) {
            ScsiResult refused;
            refused.os_error = write_refusal_;
            return refused;
        }
        return windows_spt::execute(handle_.get(), command);
    }

    int read(std::uint64_t offset, std::span<std::uint8_t> data) override {
        PageBuffer buffer(std::min(kIoChunk, std::max<std::size_t>(data.size(), 1)));
        if (!buffer.data())
            return ENOMEM;
        std::size_t done = 0;
        while (done < data.size()) {
            const DWORD want = DWORD(std::min(buffer.size(), data.size() - done));
            OVERLAPPED position = at_offset(offset + done);
            DWORD got = 0;
            if (!::ReadFile(handle_.get(), buffer.data(), want, &got, &position))
                return last_errno();
            if (got == 0)
                return EIO;  // past the end: a short read is never data
            std::memcpy(data.data() + done, buffer.data(), got);
            done += got;
        }
        return 0;
    }

    int write(std::uint64_t offset, std::span<const std::uint8_t> data) override {
        if (write_refusal_)
            return write_refusal_;
        PageBuffer buffer(std::min(kIoChunk, std::max<std::size_t>(data.size(), 1)));
        if (!buffer.data())
            return ENOMEM;
        std::size_t done = 0;
        while (done < data.size()) {
            const DWORD want = DWORD(std::min(buffer.size(), data.size() - done));
            std::memcpy(buffer.data(), data.data() + done, want);
            OVERLAPPED position = at_offset(offset + done);
            DWORD put = 0;
            if (!::WriteFile(handle_.get(), buffer.data(), want, &put, &position))
                return last_errno();
            if (put == 0)
                return ENOSPC;
            done += put;
        }
        // Saved only once the device has the sectors.
        if (!::FlushFileBuffers(handle_.get()))
            return last_errno();
        return 0;
    }

    int lock() override {
        if (locked_)
            return 0;
        if (kind_ == RawDiskKind::Volume) {
            if (int err = volume_control(handle_.get(), FSCTL_LOCK_VOLUME))
                return err;
            locked_ = true;
            return 0;
        }
        if (!disk_)
            return ENOTSUP;  // without its number the disk's volumes are unknown
        // A whole disk is in exclusive use when every volume on it is locked;
        // the locks last as long as their handles.
        std::vector<Handle> volumes;
        int err = open_volumes_of_disk(true, volumes);
        for (std::size_t i = 0; !err && i < volumes.size(); ++i)
            err = volume_control(volumes[i].get(), FSCTL_LOCK_VOLUME);
        if (err)
            return err;
        locked_volumes_ = std::move(volumes);
        locked_ = true;
        return 0;
    }

    int unlock() override {
        if (!locked_)
            return 0;
        int result = 0;
        if (kind_ == RawDiskKind::Volume) {
            result = volume_control(handle_.get(), FSCTL_UNLOCK_VOLUME);
        } else {
            for (Handle& volume : locked_volumes_)
                if (int err = volume_control(volume.get(), FSCTL_UNLOCK_VOLUME); err && !result)
                    result = err;
            locked_volumes_.clear();
        }
        locked_ = false;
        return result;
    }

    int dismount() override {
        if (kind_ == RawDiskKind::Volume)
            return volume_control(handle_.get(), FSCTL_DISMOUNT_VOLUME);
        if (!disk_)
            return ENOTSUP;
        if (locked_) {
            for (Handle& volume : locked_volumes_)
                if (int err = volume_control(volume.get(), FSCTL_DISMOUNT_VOLUME))
                    return err;
            return 0;
        }
        std::vector<Handle> volumes;
        if (int err = open_volumes_of_disk(false, volumes))
            return err;
        for (Handle& volume : volumes)
            if (int err = volume_control(volume.get(), FSCTL_DISMOUNT_VOLUME))
                return err;
        return 0;
    }

    int geometry(DiskGeometry& out) override { return query_geometry(handle_.get(), out); }

    int get_layout(PartitionLayout& out) override {
        Handle owned;
        HANDLE disk = disk_handle(owned);
        if (!disk)
            return disk_error_;
        std::vector<std::uint8_t> bytes(4096);
        DWORD returned = 0;
        while (!::DeviceIoControl(disk, IOCTL_DISK_GET_DRIVE_LAYOUT_EX, nullptr, 0, bytes.data(), DWORD(bytes.size()),
                                  &returned, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_INSUFFICIENT_BUFFER || bytes.size() >= (1u << 20))
                return errno_from_win32(error);
            bytes.resize(bytes.size() * 4);
        }
        bytes.resize(returned);
        auto layout = layout_from_system(bytes);
        if (!layout)
            return ENOTSUP;  // not a master boot record disk
        out = *layout;
        return 0;
    }

    int set_layout(const PartitionLayout& layout) override {
        if (write_refusal_)
            return write_refusal_;
        Handle owned;
        HANDLE disk = disk_handle(owned);
        if (!disk)
            return disk_error_;
        std::vector<std::uint8_t> bytes = layout_to_system(layout);
        DWORD returned = 0;
        if (!::DeviceIoControl(disk, IOCTL_DISK_SET_DRIVE_LAYOUT_EX, bytes.data(), DWORD(bytes.size()), nullptr, 0,
                               &returned, nullptr))
            return last_errno();
        // The system reads the new table before anyone uses the disk again.
        if (!::DeviceIoControl(disk, IOCTL_DISK_UPDATE_PROPERTIES, nullptr, 0, nullptr, 0, &returned, nullptr))
            return last_errno();
        return 0;
    }

    std::optional<UsbIdentity> usb_identity() override {
        if (!disk_)
            return std::nullopt;
        return usb_identity_of_disk(*disk_);
    }

private:
    // Every volume of this whole disk, opened; `writable` also refuses one
    // this user may only read.
    int open_volumes_of_disk(bool writable, std::vector<Handle>& out) {
        int listing_error = 0;
        const std::vector<std::wstring> paths = volumes_on_disk(*disk_, listing_error);
        if (listing_error)
            return listing_error;
        for (const std::wstring& path : paths) {
            int os_error = 0, refusal = 0;
            Handle volume = open_device(path, os_error, refusal);
            if (!volume.valid())
                return os_error;
            if (writable && refusal)
                return refusal;
            out.push_back(std::move(volume));
        }
        return 0;
    }
    // The whole disk for the layout calls: this handle, or for a volume the
    // disk it lies on, checked by number. Null with disk_error_ set.
    HANDLE disk_handle(Handle& owned) {
        if (kind_ == RawDiskKind::WholeDisk)
            return handle_.get();
        if (!disk_) {
            disk_error_ = ENOTSUP;
            return nullptr;
        }
        int os_error = 0, refusal = 0;
        owned = open_device(physical_drive_path(int(*disk_)), os_error, refusal);
        if (!owned.valid()) {
            disk_error_ = os_error;
            return nullptr;
        }
        auto number = query_device_number(owned.get(), os_error);
        if (!number || number->disk != *disk_) {
            disk_error_ = ENODEV;  // renumbered since the volume was opened
            return nullptr;
        }
        return owned.get();
    }

    Handle handle_;
    std::wstring path_;
    RawDiskKind kind_;
    std::optional<std::uint32_t> disk_;
    int write_refusal_;
    bool locked_ = false;
    std::vector<Handle> locked_volumes_;
    int disk_error_ = 0;
};

class WindowsRawDiskProvider : public RawDiskProvider {
public:
    std::unique_ptr<RawDisk> open_volume(char letter, int& os_error) override {
        const std::wstring path = volume_device_path(letter);
        if (path.empty()) {
            os_error = EINVAL;
            return nullptr;
        }
        return open_raw_disk(path, RawDiskKind::Volume, std::nullopt, os_error);
    }

    std::unique_ptr<RawDisk> open_physical(int number, int& os_error) override {
        if (number < 0) {
            os_error = ENOENT;
            return nullptr;
        }
        return open_raw_disk(physical_drive_path(number), RawDiskKind::WholeDisk, std::uint32_t(number), os_error);
    }

    std::unique_ptr<RawDisk> open_disk_of_volume(char letter, int& os_error) override {
        const std::wstring path = volume_device_path(letter);
        if (path.empty()) {
            os_error = EINVAL;
            return nullptr;
        }
        int refusal = 0;
        Handle volume = open_device(path, os_error, refusal);
        if (!volume.valid())
            return nullptr;
        // The one disk the volume lies on; a volume spread over several
        // disks has no single disk to write to.
        std::vector<std::uint32_t> disks = volume_disks(volume.get(), os_error);
        if (disks.empty()) {
            if (auto number = query_device_number(volume.get(), os_error))
                disks.push_back(number->disk);
        }
        if (disks.size() != 1) {
            os_error = disks.empty() ? (os_error ? os_error : ENODEV) : EINVAL;
            return nullptr;
        }
        auto disk = open_raw_disk(physical_drive_path(int(disks[0])), RawDiskKind::WholeDisk, disks[0], os_error);
        return disk;
    }
};

}  // namespace

std::unique_ptr<RawDisk> open_raw_disk(const std::wstring& path, RawDiskKind kind,
                                       std::optional<std::uint32_t> disk_number, int& os_error) {
    int refusal = 0;
    Handle handle = open_device(path, os_error, refusal);
    if (!handle.valid())
        return nullptr;
    int number_error = 0;
    if (auto number = query_device_number(handle.get(), number_error)) {
        // A disk opened by number must be the disk of that number.
        if (disk_number && kind == RawDiskKind::WholeDisk && number->disk != *disk_number) {
            os_error = ENODEV;
            return nullptr;
        }
        disk_number = number->disk;
    }
    os_error = 0;
    return std::make_unique<WindowsRawDisk>(std::move(handle), path, kind, disk_number, refusal);
}

std::optional<UsbIdentity> usb_identity_from_instance_id(const std::string& instance_id) {
    std::string id;
    for (char c : instance_id)
        id += char(std::toupper(static_cast<unsigned char>(c)));
    auto hex4 = [&](std::size_t at, std::uint16_t& out) {
        if (id.size() < at + 4)
            return false;
        out = 0;
        for (std::size_t i = at; i < at + 4; ++i) {
            const char c = id[i];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0)
                return false;
            out = std::uint16_t(out * 16 + digit);
        }
        return true;
    };
    constexpr const char* kVendor = "USB\\VID_";
    constexpr const char* kProduct = "&PID_";
    UsbIdentity identity;
    if (id.rfind(kVendor, 0) != 0 || !hex4(8, identity.vendor_id) || id.compare(12, 5, kProduct) != 0 ||
        !hex4(17, identity.product_id))
        return std::nullopt;
    // The id goes on with '&' (an interface of a composite device), '\' (the
    // serial number) or nothing; more hex digits would be another id.
    if (id.size() > 21 && id[21] != '&' && id[21] != '\\')
        return std::nullopt;
    return identity;
}

std::optional<UsbIdentity> usb_identity_of_disk(std::uint32_t number) {
    for (const DeviceInterface& disk : present_interfaces(kDiskInterfaceClass)) {
        Handle handle(::CreateFileW(disk.path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    0, nullptr));
        if (!handle.valid())
            continue;
        int os_error = 0;
        auto found = query_device_number(handle.get(), os_error);
        if (!found || found->disk != number)
            continue;
        // The disk's node, its mass-storage interface and, for a composite
        // device, the device above it.
        for (const std::string& id : instance_ids_upwards(disk.device_node, 3))
            if (auto identity = usb_identity_from_instance_id(id))
                return identity;
        return std::nullopt;
    }
    return std::nullopt;
}

std::unique_ptr<RawDiskProvider> make_windows_raw_disks() { return std::make_unique<WindowsRawDiskProvider>(); }

}  // namespace hvx::platform::windows
