#pragma once
// Raw access to a removable disk for the firmware updater: a volume (the data
// partition behind a drive letter) or a whole physical disk by number, with
// sector I/O at 64-bit byte positions, exclusive use, unmounting, geometry,
// the partition table and SCSI pass-through. Every operation returns 0 or an
// errno-style error number.

#include "platform/drive_view.h"
#include "platform/scsi_command.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace hvx::platform {

struct PartitionEntry {
    std::uint64_t start_bytes = 0;
    std::uint64_t length_bytes = 0;
    std::uint32_t hidden_sectors = 0;  // sectors before the partition
    std::uint32_t number = 0;          // 1-based; 0 for an unused slot
    std::uint8_t type = 0;             // 0 = unused slot
    bool boot = false;
    bool recognized = false;

    bool operator==(const PartitionEntry&) const = default;
};

// The four primary slots of a master boot record.
struct PartitionLayout {
    std::uint32_t signature = 0;
    std::array<PartitionEntry, 4> partitions{};

    bool operator==(const PartitionLayout&) const = default;
};

struct UsbIdentity {
    std::uint16_t vendor_id = 0;
    std::uint16_t product_id = 0;

    bool operator==(const UsbIdentity&) const = default;
};

class RawDisk {
public:
    virtual ~RawDisk() = default;

    // Kernel or device name, for log lines.
    virtual std::string name() const = 0;
    virtual ScsiResult pass_through(ScsiCommand& command) = 0;

    // Whole sectors at `offset` bytes from the start of this view.
    virtual int read(std::uint64_t offset, std::span<std::uint8_t> data) = 0;
    virtual int write(std::uint64_t offset, std::span<const std::uint8_t> data) = 0;

    // Exclusive use: fails (EBUSY) while the disk is mounted or used by others.
    virtual int lock() = 0;
    virtual int unlock() = 0;
    // Unmounts whatever is mounted from the disk.
    virtual int dismount() = 0;

    // The geometry of the whole disk (also for a volume view).
    virtual int geometry(DiskGeometry& out) = 0;
    // The partition table of the whole disk.
    virtual int get_layout(PartitionLayout& out) = 0;
    // Writes the partition table and makes the system read it again.
    virtual int set_layout(const PartitionLayout& layout) = 0;

    // Vendor and product id of the USB device the disk hangs off; empty when
    // it is not a USB disk or the ids cannot be read.
    virtual std::optional<UsbIdentity> usb_identity() = 0;
};

class RawDiskProvider {
public:
    virtual ~RawDiskProvider() = default;
    // The volume behind a drive letter of the platform's drive view. Null
    // with `os_error` set when it cannot be opened.
    virtual std::unique_ptr<RawDisk> open_volume(char letter, int& os_error) = 0;
    // The whole disk numbered `number` (0, 1, ... ). Null with `os_error` set.
    virtual std::unique_ptr<RawDisk> open_physical(int number, int& os_error) = 0;
    // The whole disk that holds the volume behind `letter`: the one disk a
    // write meant for that volume's player may go to. Null with `os_error`
    // set; ENOTSUP from a provider that cannot tell (the default).
    virtual std::unique_ptr<RawDisk> open_disk_of_volume(char letter, int& os_error);
};

// The process-wide provider, created on first use to match the platform
// backend (the virtual bus when HVX_SIM is set, Linux otherwise).
RawDiskProvider& raw_disks();
// Replaces the process-wide provider (tests). Returns the previous one.
std::unique_ptr<RawDiskProvider> install_raw_disks(std::unique_ptr<RawDiskProvider> provider);

std::unique_ptr<RawDiskProvider> make_linux_raw_disks();
std::unique_ptr<RawDiskProvider> make_virtual_raw_disks(const std::string& folder);

}  // namespace hvx::platform
