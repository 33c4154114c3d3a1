#pragma once
// Raw disks on the virtual bus. Sector I/O becomes READ(10) and WRITE(10)
// (with READ CAPACITY(10) for the sector size) sent to the simulated device;
// a volume view is shifted to where the device says its volume sits.
// Pass-through goes straight to the device. Exclusive use and unmounting
// are flags; a lock held through one handle keeps others out.

#include "platform/raw_disk.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace hvx::sim {
class SimDevice;
struct DeviceDescription;
}  // namespace hvx::sim

namespace hvx::platform {

// Which devices are locked, by device name; shared by a provider's handles.
class VirtualLockTable {
public:
    bool try_lock(const std::string& device, const void* holder);
    void unlock(const std::string& device, const void* holder);
    bool locked(const std::string& device) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, const void*> holders_;
};

// The USB identity a description gives with "usb_vid" and "usb_pid"
// (hexadecimal); nullopt unless both are valid.
std::optional<UsbIdentity> usb_identity_of(const sim::DeviceDescription& description);

// A raw disk over `device`. With `volume_view` the device's volume extent
// (the whole medium when it names none) is the view.
std::unique_ptr<RawDisk> make_virtual_raw_disk(std::unique_ptr<sim::SimDevice> device, std::string name,
                                               bool volume_view, std::optional<UsbIdentity> usb,
                                               std::shared_ptr<VirtualLockTable> locks);

class VirtualRawDiskProvider : public RawDiskProvider {
public:
    explicit VirtualRawDiskProvider(std::filesystem::path folder);
    ~VirtualRawDiskProvider() override;

    std::unique_ptr<RawDisk> open_volume(char letter, int& os_error) override;
    // Devices are numbered from 0 in the order they were plugged; a number
    // stays with its device until it is unplugged.
    std::unique_ptr<RawDisk> open_physical(int number, int& os_error) override;
    // The whole medium of the device plugged in as `letter`.
    std::unique_ptr<RawDisk> open_disk_of_volume(char letter, int& os_error) override;

private:
    void refresh_numbers();
    // The first plugged device `is_it` picks, opened whole or as its volume;
    // `view` names the view as a recording does, for a device replaying one.
    std::unique_ptr<RawDisk> open_plugged(const std::function<bool(const sim::DeviceDescription&)>& is_it,
                                          bool volume_view, const std::string& view, int& os_error);

    std::filesystem::path folder_;
    std::shared_ptr<VirtualLockTable> locks_;
    std::mutex mutex_;
    std::map<int, std::string> numbers_;  // number -> device name
};

}  // namespace hvx::platform
