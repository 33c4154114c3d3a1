/*
 * Drives the virtual device bus through a folder on disk: simulated devices are created, plugged
 * and unplugged there, and the drive view and the notifier, given the same folder, must follow.
 * Volumes opened from the drive view are also handed raw SCSI request blocks, whose status, sense
 * and data bytes are checked in place.
 */
#include "platform/scsi_request_block.h"
#include "platform/virtual/virtual_device_bus.h"
#include "simulator/sim_folder.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace hvx::platform {
namespace {

using namespace std::chrono_literals;

class VirtualBus : public ::testing::Test {
protected:
    // Returns the bus's error text, so an empty string means the device was made.
    std::string make(const std::string& name, char letter, const std::string& type = "removable", bool card = true) {
        sim::SimFolder::CreateOptions o;
        o.description.letter = letter;
        o.letter_given = true;
        o.description.drive_type = type;
        o.card = card;
        return bus.create(name, o);
    }
    testing::temp_folder folder;
    // The bus and the drive view share nothing but the folder path, and folder must be declared
    // before both.
    sim::SimFolder bus{folder.path()};
    VirtualDriveView drives{folder.path()};
};

TEST_F(VirtualBus, DrivesFollowPluggedDevices) {
    ASSERT_EQ(make("cam", 'E'), "");
    ASSERT_EQ(make("disk", 'F', "fixed"), "");
    ASSERT_EQ(make("nocard", 'G', "removable", false), "");
    EXPECT_EQ(drives.letters(), (std::vector<char>{'E', 'F', 'G'}));
    EXPECT_EQ(drives.drive_type('E'), DriveType::Removable);
    EXPECT_EQ(drives.drive_type('F'), DriveType::Fixed);
    // No device was given letter H.
    EXPECT_EQ(drives.drive_type('H'), DriveType::NoRootDir);
    EXPECT_EQ(drives.root_folder('E'), bus.device_folder("cam") / "card");
    // Without a card the letter still exists but has no root folder.
    EXPECT_FALSE(drives.root_folder('G'));
    EXPECT_TRUE(drives.open_volume('E')->geometry());
    EXPECT_FALSE(drives.open_volume('G')->geometry()) << "no card, no geometry";

    ASSERT_EQ(bus.unplug("cam"), "");
    EXPECT_EQ(drives.drive_type('E'), DriveType::NoRootDir);
    EXPECT_EQ(drives.open_volume('E'), nullptr);
}

TEST_F(VirtualBus, RequestBlockCarriesInquiryAndSense) {
    ASSERT_EQ(make("cam", 'E'), "");
    auto volume = drives.open_volume('E');
    // Builds a zero-filled 128-byte block: command at 28, 18 sense bytes at 44, and 63 data bytes
    // at 44 + 18 = 62. The data ends at 125, just inside the block.
    auto request = [](std::uint8_t opcode) {
        std::array<std::uint8_t, 128> b{};
        b[0] = 44; b[6] = 6; b[7] = 18; b[8] = 1;
        b[12] = 63; b[16] = 30; b[20] = 62; b[24] = 44;
        b[28] = opcode; b[32] = 63;
        return b;
    };
    auto inquiry = request(0x12);
    ASSERT_TRUE(execute_request_block(*volume, inquiry));
    // The vendor text starts at byte 8 of the inquiry answer, which itself starts at 62.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&inquiry[62 + 8]), 3), "HVX");
    EXPECT_EQ(inquiry[62 + 11], 0);

    auto unknown = request(0xC7);
    // The call reports failure but must still fill in status and sense.
    EXPECT_FALSE(execute_request_block(*volume, unknown));
    EXPECT_EQ(unknown[2], 0x02) << "CHECK CONDITION";
    EXPECT_EQ(unknown[44 + 2] & 0x0F, 0x05) << "ILLEGAL REQUEST in the sense buffer";

    ASSERT_EQ(bus.unplug("cam"), "");
    auto after_unplug = request(0x12);
    EXPECT_FALSE(execute_request_block(*volume, after_unplug)) << "an open volume of a pulled device fails";
    EXPECT_FALSE(volume->geometry());
    // The device comes back so that the next failure can only stem from the bad offset.
    ASSERT_EQ(bus.plug("cam"), "");

    auto outside = request(0x12);
    // 100 + 63 = 163, beyond the 128 bytes.
    outside[20] = 100;  // 63 bytes from offset 100 would run past the block
    EXPECT_FALSE(execute_request_block(*volume, outside));
}

TEST_F(VirtualBus, NotifierReportsArrivalAndRemoval) {
    // The callback fills seen while the test waits, so both sides take the lock. These three stand
    // above the notifier and thus outlive it.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<DeviceChange> seen;
    VirtualDeviceNotifier notifier(folder.path());
    notifier.start([&](DeviceChange c) {
        std::lock_guard g(lock);
        seen.push_back(c);
        changed.notify_all();
    });
    // The condition looks at the count itself, so a change reported before the wait begins is not
    // missed.
    auto wait_for_count = [&](std::size_t n) {
        std::unique_lock g(lock);
        return changed.wait_for(g, 5s, [&] { return seen.size() >= n; });
    };
    ASSERT_EQ(make("cam", 'E'), "");
    // The arrival is awaited before the device is pulled, which fixes the expected order.
    ASSERT_TRUE(wait_for_count(1));
    ASSERT_EQ(bus.unplug("cam"), "");
    ASSERT_TRUE(wait_for_count(2));
    // Must come before the comparison, which reads seen without the lock.
    notifier.stop();
    EXPECT_EQ(seen, (std::vector<DeviceChange>{DeviceChange::Arrival, DeviceChange::RemoveComplete}));
}

}  // namespace
}  // namespace hvx::platform
