/*
 * Walks the drive letters from D to Z and reports removable drives that refuse this user. A drive
 * counts when open_device gives a valid handle together with an EACCES refusal; that handle then
 * serves to read the storage descriptor, whose vendor text decides whether a message is added.
 */
#include "platform/windows/windows_access_problems.h"

#include "platform/windows/windows_disk_queries.h"
#include "platform/windows/windows_text.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <winioctl.h>

namespace hvx::platform::windows {

namespace {

// Reads up to a NUL or the end of the buffer, so unterminated text cannot run past it. "HVX"
// padded with five blanks comes back as "HVX".
std::string text_at(const std::vector<std::uint8_t>& bytes, DWORD offset) {
    if (offset == 0 || offset >= bytes.size())
        return {};
    std::string text;
    for (std::size_t i = offset; i < bytes.size() && bytes[i] != 0; ++i)
        text += char(bytes[i]);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The storage descriptor through a handle without data access, which every
// user may open.
std::vector<std::uint8_t> storage_descriptor(HANDLE device) {
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    std::vector<std::uint8_t> bytes(1024);
    DWORD returned = 0;
    if (!::DeviceIoControl(device, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, bytes.data(),
                           DWORD(bytes.size()), &returned, nullptr))
        return {};
    // Cuts off the unused zero bytes, so later bounds checks work against what the system really
    // returned.
    bytes.resize(returned);
    return bytes;
}

}  // namespace

StorageNames storage_names(const std::vector<std::uint8_t>& bytes) {
    StorageNames names;
    // The bytes must reach past the vendor and product offsets, the last fields used here.
    if (bytes.size() < offsetof(STORAGE_DEVICE_DESCRIPTOR, ProductRevisionOffset))
        return names;
    STORAGE_DEVICE_DESCRIPTOR top{};
    // Copying avoids reading a struct through a byte pointer. A shorter answer leaves the
    // remaining fields zero.
    std::memcpy(&top, bytes.data(), std::min(bytes.size(), sizeof top));
    names.vendor = text_at(bytes, top.VendorIdOffset);
    names.product = text_at(bytes, top.ProductIdOffset);
    return names;
}

std::vector<std::string> windows_access_problems() {
    std::vector<std::string> problems;
    const DWORD drives = ::GetLogicalDrives();
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        // Bit 0 stands for A, so E is tested with bit 4, 0x10.
        if (!(drives & (1u << (letter - 'A'))))
            continue;
        const std::wstring root = std::wstring(1, wchar_t(letter)) + L":\\";
        if (::GetDriveTypeW(root.c_str()) != DRIVE_REMOVABLE)
            continue;
        int os_error = 0, refusal = 0;
        Handle volume = open_device(volume_device_path(letter), os_error, refusal);
        if (!volume.valid() || refusal != EACCES)
            continue;
        StorageNames names = storage_names(storage_descriptor(volume.get()));
        // Matches only at the start of the vendor. A failed descriptor query gives an empty
        // vendor, so that drive is skipped too.
        if (names.vendor.rfind("HVX", 0) != 0)
            continue;
        problems.push_back("the recorder " + names.vendor + (names.product.empty() ? "" : " " + names.product) +
                           " at " + std::string(1, letter) +
                           ": cannot be opened for commands by this user (" +
                           win32_error_text(ERROR_ACCESS_DENIED) + "). Run the program as an administrator");
    }
    return problems;
}

}  // namespace hvx::platform::windows
