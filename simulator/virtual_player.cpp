/*
 * Answers SCSI commands for a simulated player whose settings and media live in files. Each
 * command first passes through the fault counter, which may fail it or drop the device, and is
 * then dispatched on its opcode. Disk commands load the state, pick the first data drive and turn
 * block addresses into offsets in the media image; vendor opcodes go to their own handler. The
 * parsed state and the last description read are kept with file stamps under one mutex, so that
 * changes made by other processes are noticed. A reset saves the state before the player changes
 * mode.
 */
#include "simulator/virtual_player.h"

#include "simulator/byte_order.h"
#include "simulator/partition_table.h"
#include "simulator/player_faults.h"
#include "simulator/player_modes.h"
#include "simulator/player_mtp.h"
#include "simulator/player_sense.h"
#include "simulator/sim_folder.h"

#include <algorithm>

namespace hvx::sim {

namespace {

constexpr std::uint8_t kTestUnitReady = 0x00;
constexpr std::uint8_t kRequestSense = 0x03;
constexpr std::uint8_t kInquiry = 0x12;
constexpr std::uint8_t kModeSense6 = 0x1A;
constexpr std::uint8_t kPreventAllowRemoval = 0x1E;
constexpr std::uint8_t kReadCapacity10 = 0x25;
constexpr std::uint8_t kRead10 = 0x28;
constexpr std::uint8_t kWrite10 = 0x2A;
constexpr std::uint8_t kVendorRead = 0xC0;
constexpr std::uint8_t kVendorWrite = 0xC1;

constexpr std::uint8_t kAscLbaOutOfRange = 0x21;

// The common answer when there is no data drive, or one of zero size.
ScsiReply medium_not_present() { return check_condition(kSenseNotReady, kAscMediumNotPresent, 0); }

}  // namespace

DeviceDescription player_description(bool updater_mode) {
    DeviceDescription d;
    d.kind = "player";
    d.vendor_padding = "space";
    d.revision = "0001";
    if (updater_mode) {
        d.vendor = "_Generic";
        d.product = "MSC Recovery    ";
        d.extra = {{"mode", "updater"}, {"usb_vid", "2A7B"}, {"usb_pid", "A011"}};
    } else {
        d.vendor = "Orvane";
        d.product = "SDK Device";
        d.extra = {{"mode", "hostlink"}, {"usb_vid", "2A7B"}, {"usb_pid", "A010"}};
    }
    return d;
}

// The result points into s.drives, so it is valid only while that state lives and its drive list
// is unchanged. Null means that no data drive exists.
const PlayerDrive* first_data_drive(const PlayerState& s) {
    for (const auto& d : s.drives)
        if (d.type == kDataDrive)
            return &d;
    return nullptr;
}

// image_ is built from folder_ and not from the parameter, which has already been moved from. This
// relies on folder_ being declared before image_ in the class.
VirtualPlayer::VirtualPlayer(DeviceDescription description, std::filesystem::path device_folder)
    : description_(std::move(description)), folder_(std::move(device_folder)), image_(folder_ / kMediaImageFile) {}

// A description without a mode counts as normal firmware.
bool VirtualPlayer::updater_mode() const {
    auto it = description_.extra.find("mode");
    return it != description_.extra.end() && it->second == "updater";
}

std::string VirtualPlayer::fault(const char* key) const {
    auto it = description_.extra.find(key);
    return it == description_.extra.end() ? std::string{} : it->second;
}

std::optional<PlayerState> VirtualPlayer::state(std::string* error) const {
    // The stamp has to be taken before the file is read. Taken afterwards, it could label old text
    // with the stamp of a newer file, and the old state would keep being served.
    const auto stamp = file_stamp(state_file());
    if (stamp) {
        // The mutex covers only the lookup and is released before the file is parsed. The caller
        // gets a copy, so changes to it do not reach the cache.
        std::lock_guard lock(read_mutex_);
        if (state_read_ && state_read_->stamp == *stamp)
            return state_read_->state;
    }
    auto s = load_player_state(state_file(), error);
    // A file replaced between the stamp and the read leaves the newer text
    // under the older stamp: the next command sees another stamp and parses again.
    std::lock_guard lock(read_mutex_);
    // A failed load, or a file that gave no stamp, clears the cache, so the next call reads the
    // file again.
    if (s && stamp)
        state_read_ = StateRead{*s, *stamp};
    else
        state_read_.reset();
    return s;
}

bool VirtualPlayer::present() const {
    // Still the device that was opened: a player that changed its mode is a
    // new device on the bus, even when it already came back.
    const std::filesystem::path plugged = folder_.parent_path() / (description_.name + ".dev");
    // Stamped before loading, as in state(): if the file is replaced in between, the older stamp
    // no longer matches and take_description_read() discards this read.
    const auto stamp = file_stamp(plugged);
    auto now = load_description(plugged);
    {
        std::lock_guard lock(read_mutex_);
        // Kept even if the comparison below finds another device; only a failed load or a missing
        // stamp clears it.
        if (now && stamp)
            last_read_ = DescriptionRead{*now, *stamp};
        else
            last_read_.reset();
    }
    if (!now)
        return false;
    now->name = description_.name;
    // The fault counts change with every command; they do not make it
    // another device.
    return without_counts(*now).to_text() == without_counts(description_).to_text() && on_bus_now(*now);
}

std::optional<VirtualPlayer::DescriptionRead> VirtualPlayer::take_description_read() const {
    std::optional<DescriptionRead> read;
    {
        std::lock_guard lock(read_mutex_);
        // Swapping with an empty optional takes the value and clears last_read_ in one step under
        // the lock, so two commands cannot use the same read.
        read.swap(last_read_);
    }
    // Another process may have replaced the file since (a fault count set,
    // a mode change): then the command reads it again.
    if (read && file_stamp(folder_.parent_path() / (description_.name + ".dev")) != read->stamp)
        read.reset();
    return read;
}

std::vector<std::uint8_t> VirtualPlayer::inquiry_data() const {
    // Blanks unless the description asks for zero bytes; a missing or unknown value also means
    // blanks.
    std::uint8_t pad = description_.vendor_padding == "zero" ? 0 : ' ';
    return standard_inquiry(96, description_.vendor, pad, description_.product, description_.revision);
}

ScsiReply VirtualPlayer::inquiry(const std::vector<std::uint8_t>& cdb, std::size_t data_in_length) const {
    // Guards the reads of cdb[1] and cdb[4] below.
    if (cdb.size() < 6)
        return invalid_field(true, 0);
    if (cdb[1] & 0x01)  // vital product data pages are not offered
        return invalid_field(true, 1, 0);
    ScsiReply reply;
    reply.data = inquiry_data();
    // The shortest of three limits wins: with 96 bytes of data, an allocation length of 36 and
    // room for 64, the host gets 36. The reply is never padded.
    reply.data.resize(std::min({reply.data.size(), std::size_t(cdb[4]), data_in_length}));
    return reply;
}

std::optional<MediumSize> VirtualPlayer::medium() const {
    auto s = state();
    const PlayerDrive* d = s ? first_data_drive(*s) : nullptr;
    if (!d || d->bytes == 0)
        return std::nullopt;
    // Whole sectors only; a remainder at the end of the drive is not reported.
    return MediumSize{d->bytes / s->sector_bytes, s->sector_bytes};
}

std::optional<VolumeExtent> VirtualPlayer::volume_extent() const {
    auto s = state();
    const PlayerDrive* d = s ? first_data_drive(*s) : nullptr;
    // The partition table needs a full 512 bytes, so a smaller drive cannot hold one.
    if (!d || d->bytes < 512)
        return std::nullopt;
    // At least 512 bytes are read even when the state names a smaller sector size.
    std::vector<std::uint8_t> sector(std::max<std::uint32_t>(s->sector_bytes, 512));
    // The image calls return an error text, so an empty result means success.
    if (!image_.read(d->offset, sector).empty())
        return std::nullopt;
    return first_partition(sector, d->bytes / s->sector_bytes);
}

// The cached state is dropped before the write, so after a failed save too the next command reads
// what the file really holds. The lock ends before the file is written.
ScsiReply VirtualPlayer::save(const PlayerState& s) {
    {
        std::lock_guard lock(read_mutex_);
        state_read_.reset();
    }
    if (!save_player_state(state_file(), s).empty())
        return device_error(player_error::kMediaHardwareFailure);
    return {};
}

ScsiReply VirtualPlayer::leave_bus(PlayerState& s, const char* reset) {
    s.last_reset = reset;
    // If the state cannot be saved, the player reports the error and stays on the bus in its
    // present mode.
    if (auto bad = save(s); bad.status)
        return bad;
    // The player answers, leaves the bus and comes back in the mode the reset asks for.
    const std::string why = reset;
    // Reasons other than "recovery" and "updater" are a plain chip reset: back to the firmware
    // mode, or to the ROM mode when the device folder has no boot manager.
    PlayerMode to = firmware_mode(description_);
    ModeChange change = ModeChange::ChipReset;
    if (why == "recovery") {
        to = rom_mode(description_);
        change = ModeChange::ResetToRom;
    } else if (why == "updater") {
        to = PlayerMode::Updater;
        change = ModeChange::ResetToUpdater;
    } else if (!boot_manager_present(folder_)) {
        to = rom_mode(description_);
    }
    change_player_mode(folder_.parent_path(), description_, to, change);
    return {};
}

ScsiReply VirtualPlayer::disk_command(const std::vector<std::uint8_t>& cdb, const std::vector<std::uint8_t>& data_out,
                                      std::size_t data_in_length) {
    if (cdb.size() < 10)
        return invalid_field(true, 0);
    // A state that cannot be read is a medium error, kept apart from a readable state without a
    // data drive, which answers that no medium is present.
    auto s = state();
    if (!s)
        return check_condition(kSenseMediumError, kAscUnrecoveredReadError, 0);
    const PlayerDrive* d = first_data_drive(*s);
    if (!d || d->bytes == 0)
        return medium_not_present();
    const std::uint32_t ss = s->sector_bytes;
    const std::uint64_t sectors = d->bytes / ss;
    ScsiReply reply;
    if (cdb[0] == kReadCapacity10) {
        // READ CAPACITY reports the address of the last block, not the number of blocks: 1000
        // sectors give 999. The field has 32 bits, so larger values are capped. Address and sector
        // size both go out high byte first.
        std::uint64_t last = std::min<std::uint64_t>(sectors - 1, 0xFFFFFFFFu);
        reply.data = {std::uint8_t(last >> 24), std::uint8_t(last >> 16), std::uint8_t(last >> 8), std::uint8_t(last),
                      std::uint8_t(ss >> 24),   std::uint8_t(ss >> 16),   std::uint8_t(ss >> 8),   std::uint8_t(ss)};
        reply.data.resize(std::min(reply.data.size(), data_in_length));
        return reply;
    }
    // Bytes 2-5 hold the block address and bytes 7-8 the block count, high byte first.
    std::uint64_t lba = get_be(cdb, 2, 4);
    std::uint64_t count = std::uint64_t(cdb[7]) << 8 | cdb[8];
    // Subtracting instead of adding lba and count avoids overflow, and the first test keeps the
    // subtraction from wrapping. With 100 sectors, lba 98 and count 3 fail since 3 > 2; lba 100
    // with count 0 passes.
    if (lba > sectors || count > sectors - lba)
        return check_condition(kSenseIllegalRequest, kAscLbaOutOfRange, 0);
    // Block addresses count from the start of the drive, which itself begins at d->offset in the
    // image.
    std::uint64_t at = d->offset + lba * ss;
    if (cdb[0] == kRead10) {
        // Reads no more than the host has room for; a smaller buffer gives a shorter reply with
        // good status.
        reply.data.resize(std::size_t(std::min<std::uint64_t>(count * ss, data_in_length)));
        if (!image_.read(at, reply.data).empty())
            return check_condition(kSenseMediumError, kAscUnrecoveredReadError, 0);
        return reply;
    }
    // Only WRITE(10) gets this far. The host must supply every sector it announced, or nothing is
    // written; surplus bytes are ignored.
    if (data_out.size() < count * ss)
        return check_condition(kSenseIllegalRequest, kAscParameterListLength, 0);
    if (!image_.write(at, std::span(data_out.data(), std::size_t(count * ss))).empty())
        return check_condition(kSenseMediumError, kAscWriteError, 0);
    return reply;
}

ScsiReply VirtualPlayer::execute(const std::vector<std::uint8_t>& cdb, const std::vector<std::uint8_t>& data_out,
                                 std::size_t data_in_length) {
    // Counting comes before the opcode is looked at, so empty and unknown commands pass through
    // the fault counter too.
    const auto read = take_description_read();
    switch (count_command(folder_.parent_path(), description_.name, description_, cdb,
                          read ? &read->description : nullptr)) {
    case CountedFault::Fail: {
        // The empty test is needed because this runs before the check for an empty command below.
        // Writes fail with a write error, everything else with a read error.
        const bool changes = !cdb.empty() && (cdb[0] == kWrite10 || cdb[0] == kVendorWrite);
        return check_condition(kSenseMediumError, changes ? kAscWriteError : kAscUnrecoveredReadError, 0);
    }
    case CountedFault::Unplug: {
        ScsiReply gone = check_condition(kSenseNotReady, kAscMediumNotPresent, 0);
        // Sets this reply apart from an ordinary answer of no medium, which carries the same sense
        // data.
        gone.lost = true;
        return gone;
    }
    case CountedFault::None:
        break;
    }
    if (cdb.empty())
        return check_condition(kSenseIllegalRequest, kAscInvalidOpcode, 0);
    switch (cdb[0]) {
    case kInquiry:
        return inquiry(cdb, data_in_length);
    case kTestUnitReady:
        return medium() ? ScsiReply{} : medium_not_present();
    case kRequestSense: {
        // Every command reports its own failure; nothing is left pending.
        ScsiReply reply;
        reply.data = fixed_sense(0, 0, 0);
        // A command too short to hold an allocation length gets zero bytes back.
        reply.data.resize(std::min({reply.data.size(), std::size_t(cdb.size() > 4 ? cdb[4] : 0), data_in_length}));
        return reply;
    }
    case kModeSense6: {
        // Header only: mode data length, medium type, not write protected, no block descriptor.
        ScsiReply reply;
        reply.data = {3, 0, 0, 0};
        reply.data.resize(std::min({reply.data.size(), std::size_t(cdb.size() > 4 ? cdb[4] : 0), data_in_length}));
        return reply;
    }
    // Accepted with good status and without effect.
    case kPreventAllowRemoval:
        return {};
    case kReadCapacity10:
    case kRead10:
    case kWrite10:
        return disk_command(cdb, data_out, data_in_length);
    case kVendorRead:
    case kVendorWrite:
        return vendor_command(cdb, data_out, data_in_length);
    default:
        return check_condition(kSenseIllegalRequest, kAscInvalidOpcode, 0);
    }
}

}  // namespace hvx::sim
