/*
 * Lists the disks that sysfs shows, with size, names and partitions. scan_block_devices walks the
 * block folder and fills a BlockDevice from small attribute files. Unreadable attributes become
 * empty strings or zeros, so a disk that vanishes during the scan does not stop it.
 */
#include "platform/linux/linux_sysfs.h"

#include <algorithm>
#include <fstream>

namespace hvx::platform::linux_sysfs {

namespace fs = std::filesystem;

namespace {

// First line of a sysfs attribute, or empty when it cannot be read.
std::string read_attribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Reads leading digits and stops at the first other character; an empty attribute gives 0.
std::uint64_t read_number(const fs::path& file) {
    std::string text = read_attribute(file);
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + std::uint64_t(c - '0');
    }
    return value;
}

// Sorts by the number in each "partition" file, not by name, so "sda2" comes before "sda10". A
// folder without that file is no partition.
std::vector<std::string> partitions_of(const fs::path& disk) {
    std::vector<std::pair<std::uint64_t, std::string>> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(disk, ec)) {
        std::error_code e2;
        if (entry.is_directory(e2) && fs::exists(entry.path() / "partition", e2))
            found.emplace_back(read_number(entry.path() / "partition"), entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& [number, name] : found)
        names.push_back(std::move(name));
    return names;
}

}  // namespace

DriveType BlockDevice::drive_type() const {
    // rfind from position 0 tests the prefix alone. Optical drives are settled here, before the
    // removable flag is looked at.
    if (name.rfind("sr", 0) == 0)
        return DriveType::CdRom;
    return removable ? DriveType::Removable : DriveType::Fixed;
}

std::vector<BlockDevice> scan_block_devices(const fs::path& sysfs_root) {
    std::vector<BlockDevice> devices;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(sysfs_root / "block", ec)) {
        const fs::path& disk = entry.path();
        std::error_code e2;
        // Entries without a device behind them, such as loop devices, are left out.
        if (!fs::exists(disk / "device", e2))
            continue;
        BlockDevice d;
        d.name = disk.filename().string();
        d.removable = read_attribute(disk / "removable") == "1";
        // sysfs counts in 512-byte units whatever the disk's sector size: 2048 means 1048576
        // bytes.
        d.size_bytes = read_number(disk / "size") * 512;
        d.partitions = partitions_of(disk);
        for (auto [field, name] : {std::pair{&d.vendor, "vendor"}, std::pair{&d.model, "model"}}) {
            *field = read_attribute(disk / "device" / name);
            // Cuts the padding: "ABC  " is erased from index 3. For an all-blank text npos + 1
            // wraps to 0, which clears it.
            field->erase(field->find_last_not_of(' ') + 1);
        }
        devices.push_back(std::move(d));
    }
    // Directory order is arbitrary; open_physical numbers disks by this order. It is plain string
    // order, so "sdaa" precedes "sdb".
    std::sort(devices.begin(), devices.end(),
              [](const BlockDevice& a, const BlockDevice& b) { return a.name < b.name; });
    return devices;
}

}  // namespace hvx::platform::linux_sysfs
