// A player's answers to the updater's vendor commands, through the real
// transport (pass-through blocks, sense handling) and the mass-storage
// device: open, allocation table, media and chip details, then a whole
// update (allocation, firmware download, formatting). The player identifies
// itself properly; every other command takes a control byte from the input:
// bit 3 or the end of the input lets a healthy virtual player (64 MiB, the
// simulator's) answer; otherwise bit 1 fails the transport, bit 0 answers
// CHECK CONDITION with the device error code of the next two bytes, bit 2
// takes the whole data phase from the input, and else a length byte and that
// many bytes are the answer. The first byte of the input picks the player's
// mode (bit 0: updater firmware).
//
// Whatever the answers, no drive command names drive 255 (a drive the
// player's table does not have), and no answer makes the updater allocate
// more than any player needs (the replay program and tools/fuzz.sh stop an
// allocation above 256 MiB).

#include "simulator/sim_folder.h"
#include "simulator/virtual_player.h"
#include "updater/device/kv_usb_msc_dev.h"
#include "updater/device/tests/scsi_fakes.h"
#include "test_support/fuzz_check.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

using namespace hvx;
using namespace hvx::updater;
using namespace hvx::updater::testing;

namespace {

// Drive commands: 0x12 drive information, 0x13 read sectors, 0x20, 0x23 and
// 0x2F write to a drive; byte 2 is the drive number.
bool names_unknown_drive(const std::vector<std::uint8_t>& cdb) {
    if (cdb.size() < 3 || (cdb[0] != kVendorRead && cdb[0] != kVendorWrite))
        return false;
    const std::uint8_t code = cdb[1];
    const bool drive_command = code == 0x12 || code == 0x13 || code == 0x20 || code == 0x23 || code == 0x2F;
    return drive_command && cdb[2] == 0xFF;
}

platform::ScsiResult player_answer(sim::VirtualPlayer& player, platform::ScsiCommand& command) {
    std::vector<std::uint8_t> out;
    if (command.direction == platform::DataDirection::ToDevice)
        out.assign(command.data.begin(), command.data.end());
    const std::size_t want = command.direction == platform::DataDirection::FromDevice ? command.data.size() : 0;
    const sim::ScsiReply reply = player.execute(command.cdb, out, want);
    platform::ScsiResult result = Good();
    result.status = reply.status;
    result.sense = reply.sense;
    const std::size_t n = std::min(reply.data.size(), want);
    std::copy_n(reply.data.begin(), n, command.data.begin());
    result.residual = want - n;
    return result;
}

// HVX_FUZZ_TRACE=1 lists the commands of an input with their numbers, for
// writing an input that answers one of them.
void trace(int number, const platform::ScsiCommand& command, std::size_t at) {
    static const bool on = std::getenv("HVX_FUZZ_TRACE") != nullptr;
    if (!on)
        return;
    std::fprintf(stderr, "command %d (input byte %zu):", number, at);
    for (std::uint8_t b : command.cdb)
        std::fprintf(stderr, " %02x", b);
    std::fprintf(stderr, ", %zu bytes %s\n", command.data.size(),
                 command.direction == platform::DataDirection::ToDevice ? "out" : "in");
}

platform::ScsiResult scripted_answer(fuzz::input_reader& in, sim::VirtualPlayer& player,
                                     platform::ScsiCommand& command, int& number, std::size_t size) {
    HVX_FUZZ_CHECK(!names_unknown_drive(command.cdb));
    trace(++number, command, size - in.left());
    if (in.empty())
        return player_answer(player, command);
    const std::uint8_t control = in.byte();
    if (control & 8)
        return player_answer(player, command);
    if (control & 2) {
        platform::ScsiResult failed;
        failed.transport = platform::TransportResult::IoError;
        failed.os_error = EIO;
        return failed;
    }
    if (control & 1)
        return CheckCondition(DeviceSense(in.u16()));
    platform::ScsiResult result = Good();
    if (command.direction != platform::DataDirection::FromDevice)
        return result;
    std::size_t n = 0;
    if (control & 4) {
        auto bytes = in.bytes(command.data.size());
        std::copy(bytes.begin(), bytes.end(), command.data.begin());
        n = command.data.size();  // zeros past the end of the input
    } else {
        auto bytes = in.sized_bytes();
        n = std::min(bytes.size(), command.data.size());
        std::copy_n(bytes.begin(), n, command.data.begin());
    }
    result.residual = command.data.size() - n;
    return result;
}

class NullLog : public CKvBaseToLogger {
public:
    int Log(const std::string&) override { return 0; }
};

const std::vector<std::string> kDriveTable = {
    ",Data,0,0x0A,0",
    ",Janus Drive,2,0x0B,0",
    ",Hidden 2,2,0x0C,0",
    "firmware.sb,Firmware Img 1,1,0x50,0",
    "firmware.sb,Firmware Img 2,1,0x60,0",
    "updater.sb,Updater,1,0xFF,0",
};

// Firmware files in a scratch current folder, and a virtual player of each
// mode whose state and media are laid anew for every input.
struct rig {
    ScratchFolder folder;
    sim::SimFolder bus{folder.path() / "bus"};
    sim::PlayerState states[2];  // as created: the factory allocation table
    std::unique_ptr<sim::VirtualPlayer> players[2];

    rig() {
        std::vector<char> image(3000);
        for (std::size_t i = 0; i < image.size(); ++i)
            image[i] = char(i * 7 % 251);
        std::ofstream("firmware.sb", std::ios::binary).write(image.data(), std::streamsize(image.size()));
        std::ofstream("updater.sb", std::ios::binary).write(image.data(), 1500);
        sim::PlayerState fresh;
        fresh.media_bytes = 64 << 20;
        for (int mode = 0; mode < 2; ++mode) {
            const std::string name = mode ? "updater" : "hostlink";
            sim::SimFolder::CreateOptions options;
            options.description = sim::player_description(mode == 1);
            options.player = fresh;
            HVX_FUZZ_CHECK(bus.create(name, options).empty());
            auto entry = bus.find(name);
            HVX_FUZZ_CHECK(entry.has_value());
            players[mode] = std::make_unique<sim::VirtualPlayer>(entry->description, bus.device_folder(name));
            auto created = bus.player_state(name);
            HVX_FUZZ_CHECK(created.has_value());
            states[mode] = *created;
        }
    }

    sim::VirtualPlayer& fresh_player(int mode) {
        const std::string name = mode ? "updater" : "hostlink";
        HVX_FUZZ_CHECK(bus.write_player_state(name, states[mode]).empty());
        std::filesystem::resize_file(bus.media_image(name), 0);
        std::filesystem::resize_file(bus.media_image(name), states[mode].media_bytes);
        return *players[mode];
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static rig files;
    fuzz::input_reader in(data, size);
    const int mode = in.byte() & 1;

    ResourceModule module = TestModule();
    SetDriveTable(module, kDriveTable);
    CKvConfigInfo config;
    CKvResource resource(&config, 0x0409, module);
    config.Load(&resource);
    CKvUpdater updater(&config);
    updater.AttachResource(&resource);
    NullLog log;
    updater.AttachLogger(&log);

    FakePlayer player;
    if (mode == 1) {
        player.vendor = kUpdaterModeVendor;
        player.product = kUpdaterModeProduct;
    }
    sim::VirtualPlayer& virtual_player = files.fresh_player(mode);
    int commands = 0;
    player.other = [&in, &virtual_player, &commands, size](platform::ScsiCommand& command) {
        return scripted_answer(in, virtual_player, command, commands, size);
    };
    FakeBus bus;
    bus.letters_['E'] = FakeDrive{platform::DriveType::Removable, player};

    KvMscOptions options;
    options.osClass = 9;
    options.drives = &bus;
    options.makeTransport = [&bus](CKvUpdater* u) -> std::unique_ptr<CKvScsi> {
        auto transport = std::make_unique<CKvScsi_Nt>(u, &bus, &bus);
        transport->SetRetryPause(std::chrono::milliseconds(0));
        return transport;
    };
    CKvUsbMscDev device(&updater, options);
    const int opened = device.GetLastError() != 0 ? device.GetLastError() : device.Open(mode);
    if (std::getenv("HVX_FUZZ_TRACE"))
        std::fprintf(stderr, "open: %d\n", opened);
    if (opened != 0)
        return 0;

    std::uint64_t media = 0;
    std::uint8_t type = 0, nand[8] = {};
    std::uint16_t length = 0;
    std::uint32_t value = 0;
    device.GetMediaSize(media);
    device.GetMediaType(type);
    device.GetNandId(nand);
    device.GetMediaValue32(11, value);
    device.GetChipSerialNumberLength(length);
    CKvByteArray serial;
    device.GetChipSerialNumber(serial);
    for (int i = 0; i < device.SystemDriveCount(); ++i)
        if (CKvSystemDrive* drive = device.SystemDrive(i)) {
            std::uint32_t sectorSize = 0;
            drive->ReadSectorSize(sectorSize);
        }

    if (device.LoadImages() != 0)
        return 0;
    int needed = 0;
    device.IsAllocationChangeNeeded(needed);
    if (device.LockDrives() != 0)
        return 0;
    if (device.EraseLogicalMedia(0) == 0 && device.AllocateLogicalMedia() == 0 &&
        device.DownloadSystemDrives() == 0)
        device.FormatDataDrives();
    device.UnlockDrives();
    return 0;
}
