// The virtual bus's raw disks as the updater's SCSI layer uses them: a
// volume is a view shifted to its extent, large transfers are split, and
// disks are numbered in plug order.

#include "platform/virtual/virtual_raw_disk.h"
#include "simulator/device_description.h"
#include "simulator/sim_device.h"
#include "simulator/sim_folder.h"
#include "test_support/temp_folder.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
namespace platform = hvx::platform;

namespace {

// An in-memory disk on the device side, with a volume further in.
class MemoryDisk : public hvx::sim::SimDevice {
public:
    MemoryDisk(std::uint64_t sectors, std::optional<hvx::sim::VolumeExtent> extent)
        : bytes_(std::make_shared<std::vector<std::uint8_t>>(sectors * 512)), extent_(extent) {}
    MemoryDisk(const MemoryDisk&) = default;

    hvx::sim::ScsiReply execute(const std::vector<std::uint8_t>& cdb, const std::vector<std::uint8_t>& out,
                                std::size_t room) override {
        hvx::sim::ScsiReply reply;
        std::uint64_t sectors = bytes_->size() / 512;
        if (cdb[0] == 0x25) {
            std::uint32_t last = std::uint32_t(sectors - 1);
            reply.data = {std::uint8_t(last >> 24), std::uint8_t(last >> 16), std::uint8_t(last >> 8),
                          std::uint8_t(last), 0, 0, 2, 0};
            return reply;
        }
        if (cdb[0] == 0x28 || cdb[0] == 0x2A) {
            std::uint64_t lba = std::uint64_t(cdb[2]) << 24 | cdb[3] << 16 | cdb[4] << 8 | cdb[5];
            std::uint64_t count = cdb[7] << 8 | cdb[8];
            if (lba + count > sectors)
                return hvx::sim::check_condition(5, 0x21, 0);
            auto at = bytes_->begin() + std::ptrdiff_t(lba * 512);
            if (cdb[0] == 0x28)
                reply.data.assign(at, at + std::ptrdiff_t(std::min<std::size_t>(room, count * 512)));
            else
                std::copy(out.begin(), out.end(), at);
            return reply;
        }
        return hvx::sim::check_condition(5, 0x20, 0);
    }
    std::optional<hvx::sim::MediumSize> medium() const override {
        return hvx::sim::MediumSize{bytes_->size() / 512, 512};
    }
    std::optional<fs::path> mounted_folder() const override { return std::nullopt; }
    std::optional<hvx::sim::VolumeExtent> volume_extent() const override { return extent_; }

    std::shared_ptr<std::vector<std::uint8_t>> bytes_;  // shared by copies: one medium

private:
    std::optional<hvx::sim::VolumeExtent> extent_;
};

TEST(VirtualRawDisk, VolumeViewIsShiftedToTheExtentAndBounded) {
    MemoryDisk device(4096, hvx::sim::VolumeExtent{63, 4000});
    auto locks = std::make_shared<platform::VirtualLockTable>();
    auto volume = platform::make_virtual_raw_disk(std::make_unique<MemoryDisk>(device), "p", true, std::nullopt, locks);
    auto whole = platform::make_virtual_raw_disk(std::make_unique<MemoryDisk>(device), "p", false, std::nullopt, locks);

    std::vector<std::uint8_t> data(1024, 0x3C);
    ASSERT_EQ(volume->write(512, data), 0);
    EXPECT_EQ((*device.bytes_)[64 * 512], 0x3C);
    EXPECT_EQ((*device.bytes_)[66 * 512], 0);
    std::vector<std::uint8_t> back(1024);
    ASSERT_EQ(whole->read(64 * 512, back), 0);
    EXPECT_EQ(back, data);

    EXPECT_EQ(volume->read(3999 * 512, std::span(back).first(512)), 0);
    EXPECT_EQ(volume->read(3999 * 512, back), ENXIO);  // one sector past the volume
    EXPECT_EQ(volume->read(100, std::span(back).first(512)), EINVAL);  // not on a sector

    // Layouts go to the whole disk's sector 0.
    platform::PartitionLayout layout;
    layout.partitions[0] = {63 * 512, 4000 * 512, 63, 1, 0x0B, false, true};
    ASSERT_EQ(volume->set_layout(layout), 0);
    platform::PartitionLayout read;
    ASSERT_EQ(whole->get_layout(read), 0);
    EXPECT_EQ(read, layout);

    // One holder at a time.
    EXPECT_EQ(volume->lock(), 0);
    EXPECT_EQ(whole->lock(), EBUSY);
    volume.reset();  // closing releases the lock
    EXPECT_EQ(whole->lock(), 0);
}

TEST(VirtualRawDisk, LargeTransfersAreSplitIntoCommands) {
    MemoryDisk device(6000, std::nullopt);
    auto disk = platform::make_virtual_raw_disk(std::make_unique<MemoryDisk>(device), "p", true, std::nullopt, nullptr);
    std::vector<std::uint8_t> data(5000 * 512);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::uint8_t(i / 512);
    ASSERT_EQ(disk->write(512, data), 0);
    std::vector<std::uint8_t> back(data.size());
    ASSERT_EQ(disk->read(512, back), 0);
    EXPECT_EQ(back, data);
}

TEST(VirtualRawDisk, UsbIdentityFromTheDescription) {
    hvx::sim::DeviceDescription d;
    EXPECT_FALSE(platform::usb_identity_of(d));
    d.extra["usb_vid"] = "2a7b";
    d.extra["usb_pid"] = "0xA010";
    EXPECT_EQ(platform::usb_identity_of(d), (platform::UsbIdentity{0x2A7B, 0xA010}));
    d.extra["usb_pid"] = "12345";
    EXPECT_FALSE(platform::usb_identity_of(d));
}

TEST(VirtualRawDisk, PhysicalNumbersFollowPlugOrder) {
    hvx::testing::temp_folder scratch;
    const fs::path root = scratch.path();
    hvx::sim::SimFolder folder(root);
    for (const char* name : {"alpha", "zeta"}) {
        hvx::sim::SimFolder::CreateOptions options;
        options.description.letter = name[0] == 'a' ? 'E' : 'F';
        options.letter_given = true;
        ASSERT_EQ(folder.create(name, options), "");
    }
    auto now = fs::file_time_type::clock::now();
    fs::last_write_time(folder.plugged_file("zeta"), now - std::chrono::seconds(10));
    fs::last_write_time(folder.plugged_file("alpha"), now);

    platform::VirtualRawDiskProvider provider(root);
    int err = 0;
    auto first = provider.open_physical(0, err);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name(), "zeta");
    auto second = provider.open_physical(1, err);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name(), "alpha");
    EXPECT_FALSE(provider.open_physical(2, err));
    EXPECT_EQ(err, ENOENT);

    // zeta leaves and comes back: alpha keeps its number, zeta takes the free one.
    ASSERT_EQ(folder.unplug("zeta"), "");
    EXPECT_FALSE(provider.open_physical(0, err));
    ASSERT_EQ(folder.plug("zeta"), "");
    EXPECT_EQ(provider.open_physical(1, err)->name(), "alpha");
    EXPECT_EQ(provider.open_physical(0, err)->name(), "zeta");

    auto volume = provider.open_volume('E', err);
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->name(), "alpha");
    EXPECT_FALSE(provider.open_volume('Q', err));
}

}  // namespace
