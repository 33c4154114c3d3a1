#pragma once
// A virtual player behind the updater's transport interface, for the drive
// and formatter tests: vendor and standard commands go to the simulator's
// player, raw sector I/O to its first data drive (the physical disk, or the
// volume that the partition table shows once one is open). The transport
// records every volume step, can fail any of them, and can spoil a sector on
// its way back to show what verification does. The updater has a drive
// table, a log that keeps its lines and a progress sink that keeps its calls.

#include "simulator/player_allocation.h"
#include "simulator/sim_folder.h"
#include "simulator/virtual_player.h"
#include "test_support/temp_folder.h"
#include "updater/app/tests/updater_test_support.h"
#include "updater/device/kv_scsi.h"
#include "updater/device/tests/updater_rig.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hvx::updater::testing {

class PlayerTransport : public CKvScsi {
public:
    PlayerTransport(CKvUpdater* updater, sim::VirtualPlayer& player) : CKvScsi(updater), player_(player) {}

    // Every volume step ("unlock", "open physical 0 1", "layout 32", ...) and
    // every raw write ("write 0+1"), in order.
    std::vector<std::string> trace;
    // Vendor and standard commands sent, by their first two CDB bytes ("c0 12").
    std::vector<std::string> commands;
    // The step named here (its first word) returns this error.
    std::map<std::string, int> failures;
    // The command named like `commands` fails (-25, as a failed system
    // call would) once it has gone through `failCommandAfter` times.
    std::string failCommand;
    int failCommandAfter = 0;
    // A raw read covering this disk sector comes back with one byte flipped.
    std::optional<std::uint64_t> spoilSector;

    int OpenVolume() override {
        if (int err = Step("open"))
            return err;
        auto extent = player_.volume_extent();
        offset_ = extent ? extent->first_sector : 0;
        open_ = true;
        return 0;
    }
    int LockVolume() override { return Step("lock"); }
    int Reserved() override { return 0; }
    int Dismount() override { return DismountVolume(); }
    int UnlockVolume() override { return Step("unlock"); }
    int CloseVolume() override {
        open_ = false;
        return Step("close");
    }
    int DismountVolume() override { return Step("dismount"); }
    int GetDiskGeometry(KvDiskGeometry& out) override {
        out = KvDiskGeometry{};
        return Step("geometry");
    }
    int SetDiskLayout(const KvDiskGeometry&, std::uint32_t hiddenSectors) override {
        return Step("layout " + std::to_string(hiddenSectors));
    }
    int OpenByPhysicalDrive(int index, int updaterMode) override {
        if (int err = Step("physical " + std::to_string(index) + " " + std::to_string(updaterMode)))
            return err;
        offset_ = 0;
        open_ = true;
        return 0;
    }
    int OpenDiskOfVolume() override {
        if (int err = Step("disk"))
            return err;
        offset_ = 0;
        open_ = true;
        return 0;
    }
    int OpenByDriveLetter(int, int) override { return Step("letter"); }
    bool IsOpen() const override { return open_; }
    void AbandonVolume() override { open_ = false; }

    int WriteSectors(const CKvByteArray& data, std::uint32_t count, std::uint64_t first,
                     std::uint32_t sectorSize) override {
        if (int err = Step("write " + std::to_string(first) + "+" + std::to_string(count)))
            return err;
        return CKvScsi::WriteSectors(data, count, first + offset_, sectorSize);
    }
    int ReadSectors(CKvByteArray& out, std::uint32_t count, std::uint64_t first, std::uint32_t sectorSize) override {
        if (int err = failures.count("read") ? failures["read"] : 0)
            return err;
        int err = CKvScsi::ReadSectors(out, count, first + offset_, sectorSize);
        const std::uint64_t disk = first + offset_;
        if (!err && spoilSector && *spoilSector >= disk && *spoilSector < disk + count)
            out.GetData()[(*spoilSector - disk) * sectorSize + 7] ^= 0x5A;
        return err;
    }
    int ExecuteCdb(const CKvByteArray& command, std::size_t cdbLength, bool isWrite, CKvByteArray& response,
                   unsigned) override {
        std::vector<std::uint8_t> cdb(command.GetData(), command.GetData() + cdbLength);
        std::vector<std::uint8_t> out;
        if (isWrite)
            out.assign(command.GetData() + cdbLength, command.GetData() + command.GetSize());
        char name[8];
        std::snprintf(name, sizeof name, "%02x %02x", cdb[0], cdb.size() > 1 ? cdb[1] : 0);
        commands.push_back(name);
        if (failCommand == name && failCommandAfter-- <= 0)
            return -25;
        sim::ScsiReply reply = player_.execute(cdb, out, isWrite ? 0 : response.GetSize());
        if (reply.status != 0) {
            KeepSense(reply.sense);
            return -23;
        }
        if (!isWrite) {
            response.SetSize(reply.data.size());
            response.CopyFrom(0, reply.data);
        }
        return 0;
    }

private:
    int Step(const std::string& step) {
        trace.push_back(step);
        auto it = failures.find(step.substr(0, step.find(' ')));
        return it == failures.end() ? 0 : it->second;
    }

    sim::VirtualPlayer& player_;
    std::uint64_t offset_ = 0;
    bool open_ = true;
};

struct RigDrive {
    std::uint8_t type;
    std::uint8_t tag;
    std::uint64_t bytes;
};

// A player whose media holds `drives` back to back (drive number = position),
// an updater over `driveTable` (drive-table entry texts), and the transport.
class PlayerRigBase : public UpdaterRig {
public:
    void MakeRig(const std::vector<RigDrive>& drives, std::uint32_t sectorBytes,
                 const std::vector<std::string>& driveTable) {
        sim::PlayerState state;
        state.sector_bytes = sectorBytes;
        for (const RigDrive& d : drives) {
            sim::PlayerDrive drive;
            drive.type = d.type;
            drive.tag = d.tag;
            drive.bytes = d.bytes;
            state.drives.push_back(drive);
        }
        state.media_bytes = sim::place_back_to_back(state.drives);
        sim::SimFolder::CreateOptions options;
        options.description = sim::player_description(true);
        for (const auto& [key, value] : faults)
            options.description.extra[key] = value;
        options.player = state;
        ASSERT_EQ(bus.create("p", options), "");
        player = std::make_unique<sim::VirtualPlayer>(bus.find("p")->description, bus.device_folder("p"));

        MakeUpdater(driveTable, log, progress);
        transport = std::make_unique<PlayerTransport>(updater.get(), *player);
    }

    // Unplugs and removes the player made by MakeRig, after letting go of
    // it: Windows removes no file this process still has open.
    std::string DestroyPlayer() {
        transport.reset();
        player.reset();
        return bus.destroy("p");
    }

    // The allocation-table entry of drive `number` as the device reports it.
    KvAllocationEntry Entry(std::uint8_t number) {
        auto state = bus.player_state("p");
        const sim::PlayerDrive& d = state->drives.at(number);
        return KvAllocationEntry{number, d.type, d.tag, d.bytes};
    }
    // `count` bytes of drive `number` from byte `at`, read from the media file.
    std::vector<std::uint8_t> DriveBytes(std::uint8_t number, std::uint64_t at, std::size_t count) {
        auto state = bus.player_state("p");
        std::vector<std::uint8_t> bytes(count);
        std::ifstream media(player->image_file(), std::ios::binary);
        media.seekg(static_cast<std::streamoff>(state->drives.at(number).offset + at));
        media.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
        return bytes;
    }
    void WriteDriveBytes(std::uint8_t number, std::uint64_t at, const std::vector<std::uint8_t>& bytes) {
        auto state = bus.player_state("p");
        std::fstream media(player->image_file(), std::ios::binary | std::ios::in | std::ios::out);
        media.seekp(static_cast<std::streamoff>(state->drives.at(number).offset + at));
        media.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Fault modes of the simulated player (sim::kFaultShortRead, ...), set
    // before MakeRig.
    std::map<std::string, std::string> faults;
    ScratchFolder cwd;  // firmware files are read from the current directory
    hvx::testing::temp_folder dir;
    sim::SimFolder bus{dir.path() / "bus"};
    std::unique_ptr<sim::VirtualPlayer> player;
    LogLines log;
    ProgressCalls progress;
    std::unique_ptr<PlayerTransport> transport;
};

inline void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// `size` bytes that differ from sector to sector and from 0xFF.
inline std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 512) % 251);
    return bytes;
}

}  // namespace hvx::updater::testing
