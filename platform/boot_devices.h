#pragma once
// A player's boot ROM on the USB bus, waiting for a firmware download: as a
// device of the recovery class (one bulk OUT stream of packets) or as a HID
// device (output reports). Nothing is ever read back. One backend per
// process: the virtual bus when HVX_SIM names a folder, libusb and hidraw on
// Linux otherwise.

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace hvx::platform {

enum class WriteStatus {
    Done,      // every byte went out
    Short,     // the device took fewer bytes
    Failed,    // the write could not be started or failed
    TimedOut,  // no completion in time; the pending transfer was cancelled
};

struct WriteResult {
    WriteStatus status = WriteStatus::Failed;
    std::size_t written = 0;
    int os_error = 0;
};

// One open download channel; one write at a time, each waited for.
class DownloadPort {
public:
    virtual ~DownloadPort() = default;
    virtual WriteResult write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout) = 0;
};

// A HID interface on the bus: where to open it, and the name by which the
// updater recognises it ("hid#vid_VVVV&pid_PPPP..." as the system spells it).
struct HidInterface {
    std::string path;
    std::string name;
};

class BootDevices {
public:
    virtual ~BootDevices() = default;
    virtual std::string name() const = 0;

    // Recovery-class devices, enumerated by class, in bus order.
    virtual std::vector<std::string> recovery_interfaces() = 0;
    // The recovery device under its numbered name ("\\.\QrNx3RecDevice<n>"):
    // backends without such names give the n-th enumerated device.
    virtual std::string recovery_numbered_path(int n) = 0;
    // Null with `os_error` when it cannot be opened.
    virtual std::unique_ptr<DownloadPort> open_recovery(const std::string& path, int& os_error) = 0;

    virtual std::vector<HidInterface> hid_interfaces() = 0;
    // Opens a HID interface and reads its report descriptor.
    virtual std::unique_ptr<DownloadPort> open_hid(const std::string& path, std::vector<std::uint8_t>& report_descriptor,
                                                   int& os_error) = 0;

    // Whether the logged-in user may open the player's devices: on Linux the
    // shipped udev rule is installed (`where` names the file found, or the
    // file to install); the system's counterpart of an installed driver.
    virtual bool access_rule_installed(std::string& where) = 0;
};

// The udev rule file the kit ships (packaging/udev/) and where it is looked for.
inline constexpr const char* kPlayerUdevRule = "70-hvx-devices.rules";

BootDevices& boot_devices();
std::unique_ptr<BootDevices> install_boot_devices(std::unique_ptr<BootDevices> devices);

std::unique_ptr<BootDevices> make_linux_boot_devices();
std::unique_ptr<BootDevices> make_virtual_boot_devices(const std::string& folder);
std::unique_ptr<BootDevices> make_boot_devices_from_environment();

}  // namespace hvx::platform
