#pragma once
// Recorders this user may not send commands to: a removable drive whose
// storage descriptor names an "HVX" vendor but which cannot be opened for
// reading and writing.

#include <cstdint>
#include <string>
#include <vector>

namespace hvx::platform::windows {

struct StorageNames {
    std::string vendor;
    std::string product;
};

// Vendor and product of a STORAGE_DEVICE_DESCRIPTOR as the system returned
// it (`bytes`), trailing blanks removed; empty fields for offsets of 0 or
// outside the bytes.
StorageNames storage_names(const std::vector<std::uint8_t>& bytes);

std::vector<std::string> windows_access_problems();

}  // namespace hvx::platform::windows
