/*
 * Answers SCSI commands in memory, so transport code can run with no device attached. A test fills
 * the maps of FakeBus; opening a letter or disk number gives a new FakeDisk with its own copy of
 * that entry's FakePlayer, and pass_through hands each command to AnswerPlayer. Changes to a map
 * entry therefore don't reach a disk that is already open. The received list is the exception:
 * copies of a player share it, just as the disks of one bus share one Failures, so a test can read
 * both after the disks are gone.
 */
#pragma once
// Fakes for the transport tests: drives by letter, raw disks whose SCSI side
// is a scripted player, and an updater with the product's configuration
// whose log lines are kept.

#include "platform/drive_view.h"
#include "platform/raw_disk.h"
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_updater.h"
#include "updater/app/tests/updater_test_support.h"

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hvx::updater::testing {

// A player as the search sees it.
struct FakePlayer {
    std::string vendor = "Orvane";
    std::string product = "SDK Device";
    std::uint8_t peripheral = 0;
    std::uint8_t protocolMajor = 4;
    std::uint8_t protocolMinor = 1;
    bool mediaInitialised = true;
    // An empty optional gives a disk that reports no USB identity.
    std::optional<platform::UsbIdentity> usb = platform::UsbIdentity{0x2A7B, 0xA010};
    // Answers to other commands; GOOD with zeros when empty.
    std::function<platform::ScsiResult(platform::ScsiCommand&)> other;
    // Every command block received, in order.
    std::shared_ptr<std::vector<std::vector<std::uint8_t>>> received =
        std::make_shared<std::vector<std::vector<std::uint8_t>>>();
};

inline platform::ScsiResult Good() {
    platform::ScsiResult result;
    result.transport = platform::TransportResult::Ok;
    return result;
}

// The transport stays Ok because the command did reach the device; only the status and sense carry
// the failure.
inline platform::ScsiResult CheckCondition(std::vector<std::uint8_t> sense) {
    platform::ScsiResult result = Good();
    result.status = platform::kStatusCheckCondition;
    result.sense = std::move(sense);
    return result;
}

// Fixed-format sense data with key 9 and a device error code in bytes 12-13.
inline std::vector<std::uint8_t> DeviceSense(std::uint16_t code) {
    std::vector<std::uint8_t> sense(18, 0);
    sense[0] = 0x70;
    sense[2] = 0x09;
    // Counts the bytes that follow byte 7: 8 + 10 = 18, the whole buffer.
    sense[7] = 10;
    // High byte first: code 0x1234 puts 0x12 in byte 12 and 0x34 in byte 13.
    sense[12] = std::uint8_t(code >> 8);
    sense[13] = std::uint8_t(code);
    return sense;
}

// Records the command before looking at it, so unanswered ones are listed too. The built-in
// answers come first, which means player.other can't replace the inquiry, version or media state.
// A command block starting with 0xC0 needs at least three bytes.
inline platform::ScsiResult AnswerPlayer(const FakePlayer& player, platform::ScsiCommand& command) {
    player.received->push_back(command.cdb);
    auto fill = [&](std::vector<std::uint8_t> bytes) {
        platform::ScsiResult result = Good();
        // Copies no more than the caller's buffer holds and reports the unfilled rest as residual:
        // the 2 version bytes in an 8-byte buffer leave 6, while a 96-byte inquiry in a 36-byte
        // buffer is cut and leaves 0.
        std::size_t n = std::min(bytes.size(), command.data.size());
        std::copy_n(bytes.begin(), n, command.data.begin());
        result.residual = command.data.size() - n;
        return result;
    };
    const auto& cdb = command.cdb;
    if (cdb[0] == 0x12) {
        // Text fields are padded with spaces. Vendor has bytes 8 to 15 and product starts at 16,
        // so a vendor name over 8 characters would have its tail overwritten by the product.
        std::vector<std::uint8_t> inquiry(96, ' ');
        inquiry[0] = player.peripheral;
        std::copy(player.vendor.begin(), player.vendor.end(), inquiry.begin() + 8);
        std::copy(player.product.begin(), player.product.end(), inquiry.begin() + 16);
        return fill(inquiry);
    }
    if (cdb[0] == 0xC0 && cdb[1] == 0x00)
        return fill({player.protocolMajor, player.protocolMinor});
    if (cdb[0] == 0xC0 && cdb[1] == 0x02 && cdb[2] == 9)
        return fill({std::uint8_t(player.mediaInitialised ? 1 : 0)});
    if (player.other)
        return player.other(command);
    // Nothing is written to command.data here; the caller finds its buffer as it passed it.
    return Good();
}

// A raw disk whose SCSI side is a FakePlayer; lock, unlock and dismount fail
// the given number of times first.
class FakeDisk : public platform::RawDisk {
public:
    struct Failures {
        // Failures still to come, counted down by Step: lock = 2 makes two calls return EBUSY and
        // the third return 0, with lockCalls then at 3.
        int lock = 0, unlock = 0, dismount = 0;
        int lockCalls = 0, unlockCalls = 0, dismountCalls = 0;
    };

    FakeDisk(FakePlayer player, std::shared_ptr<Failures> failures)
        : player_(std::move(player)), failures_(std::move(failures)) {}

    std::string name() const override { return "fake"; }
    platform::ScsiResult pass_through(platform::ScsiCommand& command) override { return AnswerPlayer(player_, command); }
    // Sector access, geometry and layout have nothing behind them and give EIO; only SCSI
    // commands, locking and dismounting can succeed.
    int read(std::uint64_t, std::span<std::uint8_t>) override { return EIO; }
    int write(std::uint64_t, std::span<const std::uint8_t>) override { return EIO; }
    int lock() override { return Step(failures_->lock, failures_->lockCalls); }
    int unlock() override { return Step(failures_->unlock, failures_->unlockCalls); }
    int dismount() override { return Step(failures_->dismount, failures_->dismountCalls); }
    int geometry(platform::DiskGeometry&) override { return EIO; }
    int get_layout(platform::PartitionLayout&) override { return EIO; }
    int set_layout(const platform::PartitionLayout&) override { return EIO; }
    std::optional<platform::UsbIdentity> usb_identity() override { return player_.usb; }

private:
    // Counts the call before deciding, so failed tries are included and a test can check the
    // number of retries.
    static int Step(int& failuresLeft, int& calls) {
        ++calls;
        if (failuresLeft > 0) {
            --failuresLeft;
            return EBUSY;
        }
        return 0;
    }

    FakePlayer player_;
    std::shared_ptr<Failures> failures_;
};

struct FakeDrive {
    platform::DriveType type = platform::DriveType::Removable;
    FakePlayer player;
    // Looked at when opening by letter; a disk number opens whenever it is in physical_.
    bool opens = true;
};

// Drive letters and physical disks backed by FakePlayers.
class FakeBus : public platform::DriveView, public platform::RawDiskProvider {
public:
    std::map<char, FakeDrive> letters_;
    std::map<int, FakeDrive> physical_;
    std::shared_ptr<FakeDisk::Failures> failures = std::make_shared<FakeDisk::Failures>();
    std::vector<char> opened;  // letters opened, in order

    platform::DriveType drive_type(char letter) override {
        auto it = letters_.find(letter);
        return it == letters_.end() ? platform::DriveType::NoRootDir : it->second.type;
    }
    std::optional<std::filesystem::path> root_folder(char) override { return std::nullopt; }
    // This overload comes from DriveView and gives no volume; the one with os_error comes from
    // RawDiskProvider and opens the fake disk.
    std::unique_ptr<platform::Volume> open_volume(char) override { return nullptr; }
    // The map is sorted by key, so letters come back in ascending order whatever order the test
    // added them in.
    std::vector<char> letters() override {
        std::vector<char> result;
        for (const auto& [letter, drive] : letters_)
            result.push_back(letter);
        return result;
    }

    std::unique_ptr<platform::RawDisk> open_volume(char letter, int& os_error) override {
        // Noted before the lookup, so letters that fail to open are listed as well.
        opened.push_back(letter);
        auto it = letters_.find(letter);
        if (it == letters_.end() || !it->second.opens) {
            os_error = ENOENT;
            return nullptr;
        }
        return std::make_unique<FakeDisk>(it->second.player, failures);
    }
    std::unique_ptr<platform::RawDisk> open_physical(int number, int& os_error) override {
        auto it = physical_.find(number);
        if (it == physical_.end()) {
            os_error = ENOENT;
            return nullptr;
        }
        return std::make_unique<FakeDisk>(it->second.player, failures);
    }
};

class LineLogger : public CKvBaseToLogger {
public:
    int Log(const std::string& text) override {
        lines.push_back(text);
        return 0;
    }
    std::vector<std::string> lines;
};

// The product's configuration and strings, an updater over them, a kept log.
struct UpdaterRig {
    // The order matters: the resource is built on config, config then loads through that resource,
    // and the updater is created over the loaded config. The updater is handed plain pointers to
    // members of this rig, so the rig must stay in place while the updater is used.
    UpdaterRig() : module(TestModule()) {
        resource = std::make_unique<CKvResource>(&config, 0x0409, module);
        config.Load(resource.get());
        updater = std::make_unique<CKvUpdater>(&config);
        updater->AttachResource(resource.get());
        updater->AttachLogger(&logger);
    }
    ResourceModule module;
    CKvConfigInfo config;
    std::unique_ptr<CKvResource> resource;
    std::unique_ptr<CKvUpdater> updater;
    LineLogger logger;
};

}  // namespace hvx::updater::testing
