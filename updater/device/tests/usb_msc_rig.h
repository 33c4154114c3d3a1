#pragma once
// A virtual player on a simulator bus, reached through the real transport
// (CKvScsi_Nt over the virtual drive view and raw disks), and an updater
// with a drive table, a log that keeps its lines and a progress sink that
// keeps its calls: the surroundings of the mass-storage device tests.

#include "platform/virtual/virtual_device_bus.h"
#include "platform/raw_disk.h"
#include "simulator/player_allocation.h"
#include "simulator/sim_folder.h"
#include "simulator/virtual_player.h"
#include "test_support/temp_folder.h"
#include "updater/app/tests/updater_test_support.h"
#include "updater/device/kv_usb_msc_dev.h"
#include "updater/device/tests/updater_rig.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace hvx::updater::testing {

// The delivered drive table.
inline const std::vector<std::string> kDeliveredTable = {
    ",Data,0,0x0A,0",
    ",Janus Drive,2,0x0B,0",
    ",Hidden 2,2,0x0C,0",
    "firmware.sb,Firmware Img 1,1,0x50,0",
    "firmware.sb,Firmware Img 2,1,0x60,0",
    "firmware.sb,Firmware Img 3,1,0x70,0",
};

// `size` bytes that differ from sector to sector and from 0xFF.
inline std::vector<std::uint8_t> FirmwareBytes(std::size_t size, unsigned seed = 1) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 512 + seed) % 251);
    return bytes;
}

inline void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

class MscRig : public UpdaterRig {
public:
    // A player named "p" (updater firmware unless `hostlink`) with `state`,
    // and an updater over `table`.
    void Make(sim::PlayerState state, const std::vector<std::string>& table = kDeliveredTable,
              bool updaterMode = true, bool blank = false) {
        sim::SimFolder::CreateOptions options;
        options.description = sim::player_description(updaterMode);
        options.player = std::move(state);
        options.blank_media = blank;
        ASSERT_EQ(bus.create("p", options), "");
        drives = std::make_unique<platform::VirtualDriveView>(bus.root());
        disks = platform::make_virtual_raw_disks(bus.root().string());

        MakeUpdater(table, log, progress);
    }

    KvMscOptions Options(int osClass = 9) {
        KvMscOptions options;
        options.osClass = osClass;
        options.drives = drives.get();
        options.makeTransport = [this](CKvUpdater* u) -> std::unique_ptr<CKvScsi> {
            auto t = std::make_unique<CKvScsi_Nt>(u, drives.get(), disks.get());
            t->SetRetryPause(std::chrono::milliseconds(0));
            t->SetAcceptUninitializedMedia(acceptUninitialized);
            return t;
        };
        return options;
    }
    std::unique_ptr<CKvUsbMscDev> Device(int osClass = 9) {
        return std::make_unique<CKvUsbMscDev>(updater.get(), Options(osClass));
    }

    sim::PlayerState State() { return *bus.player_state("p"); }
    void SetState(const sim::PlayerState& s) { ASSERT_EQ(bus.write_player_state("p", s), ""); }

    // `count` bytes of drive `number` from byte `at`, read from the media file.
    std::vector<std::uint8_t> DriveBytes(std::uint8_t number, std::uint64_t at, std::size_t count) {
        const sim::PlayerState s = State();
        std::vector<std::uint8_t> bytes(count);
        std::ifstream media(bus.media_image("p"), std::ios::binary);
        media.seekg(static_cast<std::streamoff>(s.drives.at(number).offset + at));
        media.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
        return bytes;
    }

    ScratchFolder cwd;  // firmware files and the HDS folder live here
    hvx::testing::temp_folder dir;
    sim::SimFolder bus{dir.path() / "bus"};
    std::unique_ptr<platform::VirtualDriveView> drives;
    std::unique_ptr<platform::RawDiskProvider> disks;
    LogLines log;
    ProgressCalls progress;
    bool acceptUninitialized = false;
};

// A player state with `drives` ("TYPE TAG BYTES", laid out back to back) on
// a media of `mediaBytes`.
inline sim::PlayerState PlayerWith(std::uint64_t mediaBytes, const std::vector<sim::PlayerDrive>& drives,
                                   std::uint8_t protocol = 4) {
    sim::PlayerState s;
    s.media_bytes = mediaBytes;
    s.protocol_major = protocol;
    s.drives = drives;
    sim::place_back_to_back(s.drives);
    return s;
}

// A 64 MiB player whose data drive of `dataBytes` comes first, so that the
// media image's first bytes are its volume, with the delivered table's
// hidden and system drives after it.
inline sim::PlayerState DataDriveFirst(std::uint64_t dataBytes) {
    return PlayerWith(64ull << 20, {{0, 0x0A, dataBytes, 0, {}, {}},
                                    {2, 0x0B, 1 << 20, 0, {}, {}},
                                    {2, 0x0C, 1 << 20, 0, {}, {}},
                                    {1, 0x50, 2 << 20, 0, {}, {}},
                                    {1, 0x60, 2 << 20, 0, {}, {}},
                                    {1, 0x70, 2 << 20, 0, {}, {}}});
}

// A file's whole content as text.
inline std::string FileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace hvx::updater::testing
