#pragma once
// A player's data volume on the Linux raw-disk backend: sector I/O, locks,
// geometry and the partition table go to a Linux raw disk (a regular file
// standing in for the block device, or a real one), SCSI commands to the
// simulated player, as the kernel's disk and the player's firmware would
// share the work.

#include "platform/raw_disk.h"
#include "platform/virtual/virtual_pass_through.h"
#include "simulator/sim_device.h"

#include <functional>
#include <memory>
#include <string>

namespace hvx::updater::testing {

class LinuxVolumeOfPlayer : public platform::RawDisk {
public:
    // `dismount` stands for the system's unmount; without it the disk's own.
    LinuxVolumeOfPlayer(std::unique_ptr<platform::RawDisk> disk, std::unique_ptr<sim::SimDevice> player,
                        std::function<int()> dismount = {})
        : disk_(std::move(disk)), player_(std::move(player)), dismount_(std::move(dismount)) {}
    std::string name() const override { return disk_->name(); }
    platform::ScsiResult pass_through(platform::ScsiCommand& command) override {
        return platform::execute_on_sim_device(*player_, command);
    }
    int read(std::uint64_t offset, std::span<std::uint8_t> data) override { return disk_->read(offset, data); }
    int write(std::uint64_t offset, std::span<const std::uint8_t> data) override { return disk_->write(offset, data); }
    int lock() override { return disk_->lock(); }
    int unlock() override { return disk_->unlock(); }
    int dismount() override { return dismount_ ? dismount_() : disk_->dismount(); }
    int geometry(platform::DiskGeometry& out) override { return disk_->geometry(out); }
    int get_layout(platform::PartitionLayout& out) override { return disk_->get_layout(out); }
    int set_layout(const platform::PartitionLayout& layout) override { return disk_->set_layout(layout); }
    // The updater firmware's USB identity.
    std::optional<platform::UsbIdentity> usb_identity() override { return platform::UsbIdentity{0x2A7B, 0xA011}; }

private:
    std::unique_ptr<platform::RawDisk> disk_;
    std::unique_ptr<sim::SimDevice> player_;
    std::function<int()> dismount_;
};

}  // namespace hvx::updater::testing
