#include "updater/device/bench/counting_raw_disks.h"

#include <algorithm>

namespace hvx::updater::bench {

namespace {

class CountingRawDisk : public platform::RawDisk {
public:
    CountingRawDisk(std::unique_ptr<platform::RawDisk> inner, TransportCounts& counts)
        : inner_(std::move(inner)), counts_(counts) {}

    std::string name() const override { return inner_->name(); }

    platform::ScsiResult pass_through(platform::ScsiCommand& command) override {
        // Commands run on the transport's worker thread, one at a time.
        ++counts_.commands;
        if (command.direction == platform::DataDirection::ToDevice)
            counts_.bytesWritten += command.data.size();
        platform::ScsiResult result = inner_->pass_through(command);
        if (command.direction == platform::DataDirection::FromDevice)
            counts_.bytesRead += command.data.size() - std::min(result.residual, command.data.size());
        return result;
    }

    int read(std::uint64_t offset, std::span<std::uint8_t> data) override {
        ++counts_.sectorCalls;
        int err = inner_->read(offset, data);
        if (!err)
            counts_.bytesRead += data.size();
        return err;
    }

    int write(std::uint64_t offset, std::span<const std::uint8_t> data) override {
        ++counts_.sectorCalls;
        int err = inner_->write(offset, data);
        if (!err)
            counts_.bytesWritten += data.size();
        return err;
    }

    int lock() override { return inner_->lock(); }
    int unlock() override { return inner_->unlock(); }
    int dismount() override { return inner_->dismount(); }
    int geometry(platform::DiskGeometry& out) override { return inner_->geometry(out); }
    int get_layout(platform::PartitionLayout& out) override { return inner_->get_layout(out); }
    int set_layout(const platform::PartitionLayout& layout) override { return inner_->set_layout(layout); }
    std::optional<platform::UsbIdentity> usb_identity() override { return inner_->usb_identity(); }

private:
    std::unique_ptr<platform::RawDisk> inner_;
    TransportCounts& counts_;
};

}  // namespace

std::unique_ptr<platform::RawDisk> CountingRawDisks::Wrap(std::unique_ptr<platform::RawDisk> disk) {
    if (!disk)
        return nullptr;
    return std::make_unique<CountingRawDisk>(std::move(disk), counts_);
}

std::unique_ptr<platform::RawDisk> CountingRawDisks::open_volume(char letter, int& os_error) {
    return Wrap(inner_->open_volume(letter, os_error));
}

std::unique_ptr<platform::RawDisk> CountingRawDisks::open_physical(int number, int& os_error) {
    return Wrap(inner_->open_physical(number, os_error));
}

std::unique_ptr<platform::RawDisk> CountingRawDisks::open_disk_of_volume(char letter, int& os_error) {
    return Wrap(inner_->open_disk_of_volume(letter, os_error));
}

}  // namespace hvx::updater::bench
