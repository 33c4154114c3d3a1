// The player's vendor command set: byte 0 0xC0 reads from the player, 0xC1
// changes it; byte 1 is the command; parameters follow most significant byte first.

#include "simulator/byte_order.h"
#include "simulator/player_allocation.h"
#include "simulator/player_sense.h"
#include "simulator/virtual_player.h"

#include <algorithm>
#include <cstdlib>

namespace hvx::sim {

namespace {

constexpr std::uint8_t kVendorRead = 0xC0;
constexpr std::size_t kVendorCdbLength = 16;
// Bounds the zero-filled answers below, whose size would otherwise be whatever the host asks for.
constexpr std::size_t kCallersLengthCap = 4096;  // answers sized by the host's buffer

// Cuts the answer to the host's buffer but never pads it: 8 bytes with room for 4 keep the first
// four, and 2 bytes with room for 512 stay 2.
ScsiReply answer(std::vector<std::uint8_t> data, std::size_t room) {
    ScsiReply reply;
    reply.data = std::move(data);
    reply.data.resize(std::min(reply.data.size(), room));
    return reply;
}

// Which commands a firmware of this protocol version knows. A limited
// firmware (below 3) has the table, drive and media commands only.
bool knows_command(std::uint8_t direction, std::uint8_t code, std::uint8_t major) {
    // Anything other than 0xC0 is treated as a write, the same split vendor_command makes. A new
    // command must be listed here as well as in vendor_read or vendor_write, or it is refused
    // before it gets there.
    const bool read = direction == kVendorRead;
    const bool full = major >= 3;
    // Version 4 is left out on purpose of the condition: these commands exist in 3 and again from
    // 5 on.
    const bool serial_class = major == 3 || major >= 5;
    if (read) {
        switch (code) {
        case 0x00: case 0x02: case 0x05: case 0x12: case 0x13:
            return true;
        case 0x30: case 0x37:
            return full;
        case 0x32: case 0x45:
            return serial_class;
        case 0x40:
            return major == 4 || major == 5;
        default:
            return false;
        }
    }
    switch (code) {
    case 0x06: case 0x07: case 0x20: case 0x23: case 0x2F: case 0x31:
        return true;
    case 0x42: case 0x44:
        return full;
    case 0x41: case 0x43:
        return major > 3;
    default:
        return false;
    }
}

bool nand_like(const PlayerState& s) { return s.media_type == 0 || s.media_type == 4; }

// Where on the media the sectors a sector command names lie.
struct SectorRange {
    std::uint64_t at = 0;     // media byte of the first sector
    std::uint64_t bytes = 0;  // all of them
};

// The sectors of a drive sector command (drive in byte 2, first sector in
// bytes 3-10, count in 11-14); 0, or the player's error code when the drive
// or the sectors do not exist.
std::uint16_t sector_range(const PlayerState& s, const std::vector<std::uint8_t>& cdb, SectorRange& out) {
    // With 512-byte sectors and a drive at 1048576, first sector 2 and count 3 give byte 1049600
    // and 1536 bytes.
    if (cdb[2] >= s.drives.size())
        return player_error::kInvalidDriveNumber;
    const PlayerDrive& d = s.drives[cdb[2]];
    const std::uint64_t sectors = d.bytes / s.sector_bytes;
    const std::uint64_t first = get_be(cdb, 3, 8), count = get_be(cdb, 11, 4);
    // Subtracting avoids the wrap that first + count could have with a 64-bit first sector. On a
    // drive of 1000 sectors, first 990 with count 10 fits and count 11 does not; first 1000 is
    // accepted only with count 0.
    if (first > sectors || count > sectors - first)
        return player_error::kSectorOutOfBounds;
    out = {d.offset + first * s.sector_bytes, count * s.sector_bytes};
    return 0;
}

}  // namespace

// Entry point for both directions; the checks run from the cheapest to the most specific, and the
// handlers rely on them.
ScsiReply VirtualPlayer::vendor_command(const std::vector<std::uint8_t>& cdb, const std::vector<std::uint8_t>& data_out,
                                        std::size_t data_in_length) {
    // Comes first because everything after it indexes the command block without checking, up to
    // byte 14 in sector_range.
    if (cdb.size() < kVendorCdbLength)
        return invalid_field(true, 0);
    // Without a state there is no protocol version to judge the command by, so the player answers
    // as if its media had failed.
    auto s = state();
    if (!s)
        return device_error(player_error::kMediaHardwareFailure);
    if (!knows_command(cdb[0], cdb[1], s->protocol_major))
        return invalid_field(true, 1);
    return cdb[0] == kVendorRead ? vendor_read(*s, cdb, data_in_length) : vendor_write(*s, cdb, data_out);
}

// Handlers here change nothing in the state, so none of them saves. Each answer passes through the
// host's buffer size in room.
ScsiReply VirtualPlayer::vendor_read(PlayerState& s, const std::vector<std::uint8_t>& cdb, std::size_t room) {
    switch (cdb[1]) {
    case 0x00:
        return answer({s.protocol_major, s.protocol_minor}, room);
    case 0x02:
        return media_info(s, cdb[2], room);
    case 0x05:
        return answer(encode_allocation_table(s.drives, cdb[2]), room);
    case 0x12:
        // Checked here because drive_info takes a reference to an existing drive.
        if (cdb[2] >= s.drives.size())
            return device_error(player_error::kInvalidDriveNumber);
        return drive_info(s, s.drives[cdb[2]], cdb[3], room);
    case 0x13:
        return read_drive_sectors(s, cdb, room);
    case 0x30:
        return answer(be_bytes(s.chip_id, 2), room);
    case 0x37:
        return answer(be_bytes(s.rom_revision, 2), room);
    case 0x32:
        // Type 0: the length in the first byte (a host reads the 16-bit value and shifts it right by 8).
        if (cdb[2] == 0)
            return answer({std::uint8_t(s.serial.size()), 0}, room);
        if (cdb[2] == 1)
            return answer(s.serial, room);
        return device_error(player_error::kInvalidInformation);
    case 0x40:
        return answer({std::uint8_t(s.janus_initialized)}, room);
    case 0x45: {
        if (cdb[2] > 1)
            return device_error(player_error::kInvalidInformation);
        // Least significant byte first, unlike the other numbers the player sends: 300 MB goes out
        // as 2C 01 00 00.
        std::uint32_t v = cdb[2] == 0 ? s.external_ram_mb : s.virtual_ram_mb;
        return answer({std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)}, room);
    }
    // Reached only if knows_command accepts a code that has no case above.
    default:
        return invalid_field(true, 1);
    }
}

ScsiReply VirtualPlayer::media_info(const PlayerState& s, std::uint8_t type, std::size_t room) const {
    // The flash details are refused in two steps: a firmware version without these types rejects
    // the field, while one that has them but sits on other media reports a player error.
    const bool nand_details = type >= 11 && type <= 14;
    if (nand_details && !(s.protocol_major == 3 || s.protocol_major >= 5))
        return invalid_field(true, 2);
    if (nand_details && !nand_like(s))
        return device_error(player_error::kInvalidInformation);
    switch (type) {
    case 0:
        return answer(be_bytes(s.drives.size(), 2), room);
    case 1:
        return answer(be_bytes(s.media_bytes, 8), room);
    case 5:  // the media is the player's system media
        return answer({1}, room);
    case 6:
        // The type is in the first of the four bytes, not the last as a big-endian number would
        // have it.
        return answer({s.media_type, 0, 0, 0}, room);
    case 7:
        return answer(be_bytes(s.sector_bytes, 4), room);
    case 8:
        // Zeros in the length the host asked for, up to the cap: room for 512 gives 512 bytes,
        // room for a megabyte gives 4096.
        return answer(std::vector<std::uint8_t>(std::min(room, kCallersLengthCap), 0), room);
    case 9:
        return answer({std::uint8_t(s.media_initialized)}, room);
    case 11:
        return answer(be_bytes(s.nand_chip_selects, 4), room);
    case 12:
        // One byte widened to four, so 0xEC is sent as 00 00 00 EC.
        return answer(be_bytes(s.nand_maker, 4), room);
    case 13:
        return answer(std::vector<std::uint8_t>(s.nand_id.begin(), s.nand_id.end()), room);
    case 14:
        return answer(be_bytes(s.nand_page_bytes, 4), room);
    default:
        return device_error(player_error::kInvalidMediaInfo);
    }
}

ScsiReply VirtualPlayer::drive_info(const PlayerState& s, const PlayerDrive& d, std::uint8_t type,
                                    std::size_t room) const {
    const std::uint64_t sectors = d.bytes / s.sector_bytes;
    // Builds a 52-byte version block with the three numbers in the first six bytes and zeros after
    // them: 1.2.3 starts 00 01 00 02 00 03.
    auto version = [&](const DriveVersion& v) {
        std::vector<std::uint8_t> out(52, 0);
        auto put = [&](std::size_t at, std::uint16_t x) {
            out[at] = std::uint8_t(x >> 8);
            out[at + 1] = std::uint8_t(x);
        };
        put(0, v.major);
        put(2, v.minor);
        put(4, v.revision);
        return out;
    };
    switch (type) {
    case 0:
        // Fault mode: a drive that reports a sector size of its own.
        if (auto size = fault(kFaultSectorSize); !size.empty()) {
            char* end = nullptr;
            // Base 0 accepts decimal and 0x notation, so "2048" and "0x800" mean the same. Text
            // with anything left over after the number falls through to the real sector size.
            const unsigned long bytes = std::strtoul(size.c_str(), &end, 0);
            if (end && *end == '\0')
                return answer(be_bytes(std::uint32_t(bytes), 4), room);
        }
        return answer(be_bytes(s.sector_bytes, 4), room);
    case 1:
        // A count too big for four bytes is held at the maximum instead of wrapping to a small
        // number: a 3 TiB drive of 512-byte sectors reports FFFFFFFF. Type 4 gives the full count
        // in eight bytes.
        return answer(be_bytes(std::min<std::uint64_t>(sectors, 0xFFFFFFFFu), 4), room);
    case 2:
        return answer(be_bytes(d.bytes, 8), room);
    case 3:  // erase unit
        // 64 units of the larger of page and sector: a 2048-byte page with 512-byte sectors gives
        // 131072.
        return answer(be_bytes(std::max<std::uint32_t>(s.nand_page_bytes, s.sector_bytes) * 64, 4), room);
    case 4:
        return answer(be_bytes(sectors, 8), room);
    case 5:
        return answer(be_bytes(d.tag, 4), room);
    case 6:  // write protected
        return answer({0}, room);
    case 7:
        return answer(version(d.component), room);
    case 8:
        return answer(version(d.product), room);
    case 9:
        return answer({d.type}, room);
    case 10:
        // The drive number is worked out from the element's address, so d must be a reference into
        // s.drives; a copy would give a meaningless number.
        return answer(be_bytes(std::size_t(&d - s.drives.data()), 2), room);
    case 11:
        return answer(std::vector<std::uint8_t>(std::min(room, kCallersLengthCap), 0), room);
    default:
        return device_error(player_error::kInvalidDriveInfo);
    }
}

ScsiReply VirtualPlayer::read_drive_sectors(const PlayerState& s, const std::vector<std::uint8_t>& cdb,
                                            std::size_t room) {
    SectorRange range;
    if (auto code = sector_range(s, cdb, range))
        return device_error(code);
    // Never more than the host has room for, so a large count costs no memory.
    ScsiReply reply;
    // The cut is by bytes, not sectors: 8 sectors of 512 with room for 1000 return 1000 bytes.
    reply.data.resize(std::size_t(std::min<std::uint64_t>(range.bytes, room)));
    if (!image_.read(range.at, reply.data).empty())
        return device_error(player_error::kReadFailure);
    // Fault mode: a firmware that sends only half of what it was asked for
    // and reports success.
    if (fault(kFaultShortRead) == "yes")
        reply.data.resize(reply.data.size() / 2);
    return reply;
}

ScsiReply VirtualPlayer::write_drive_sectors(const PlayerState& s, const std::vector<std::uint8_t>& cdb,
                                             const std::vector<std::uint8_t>& data_out) {
    SectorRange range;
    if (auto code = sector_range(s, cdb, range))
        return device_error(code);
    // Too little data is refused before the media is touched, so no partial write happens. Surplus
    // data is ignored. Passing this test also means the size fits in size_t for the cast below.
    if (data_out.size() < range.bytes)
        return check_condition(kSenseIllegalRequest, kAscParameterListLength, 0);
    // Only media bytes change here, so there is no state to save.
    if (!image_.write(range.at, std::span(data_out.data(), std::size_t(range.bytes))).empty())
        return device_error(player_error::kWriteFailure);
    return {};
}

// Lays out the whole allocation table in one go; a host has to erase the media with 0x07 before it
// can allocate again.
ScsiReply VirtualPlayer::allocate(PlayerState& s, const std::vector<std::uint8_t>& cdb,
                                  const std::vector<std::uint8_t>& data_out) {
    // The table is only laid out on erased media, so no drive is moved over another's bytes.
    if (!s.drives.empty())
        return device_error(player_error::kMediaNotErased);
    auto requests = decode_allocation_request(cdb[2], data_out);
    if (!requests)
        return check_condition(kSenseIllegalRequest, kAscParameterListLength, 0);
    // Laid out in a separate list, so a request that does not fit leaves the player without
    // drives, as before.
    std::vector<PlayerDrive> drives;
    if (auto code = lay_out_drives(*requests, s.media_bytes, s.sector_bytes, drives))
        return device_error(code);
    s.drives = std::move(drives);
    // A request that yields no drives leaves the media marked as not initialized.
    s.media_initialized = !s.drives.empty();
    return save(s);
}

// Handlers that change the state end in save, and do so only after the media operation has
// succeeded.
ScsiReply VirtualPlayer::vendor_write(PlayerState& s, const std::vector<std::uint8_t>& cdb,
                                      const std::vector<std::uint8_t>& data_out) {
    switch (cdb[1]) {
    case 0x06:
        return allocate(s, cdb, data_out);
    case 0x07:
        // The bytes go first: if erasing fails, the table still describes the drives. Afterwards
        // everything that depended on the allocation is reset, while identity and media details
        // stay.
        if (!image_.erase(0, s.media_bytes).empty())
            return device_error(player_error::kMediaHardwareFailure);
        s.drives.clear();
        s.media_initialized = false;
        s.janus_initialized = false;
        s.data_stores.clear();
        return save(s);
    case 0x20: {
        if (cdb[2] >= s.drives.size())
            return device_error(player_error::kInvalidDriveNumber);
        // The numbers are the drive info types that read the versions back, 7 for component and 8
        // for product.
        if (cdb[3] != 7 && cdb[3] != 8)
            return device_error(player_error::kInvalidDriveInfo);
        PlayerDrive& d = s.drives[cdb[2]];
        DriveVersion v{std::uint16_t(get_be(cdb, 4, 2)), std::uint16_t(get_be(cdb, 6, 2)),
                       std::uint16_t(get_be(cdb, 8, 2))};
        (cdb[3] == 7 ? d.component : d.product) = v;
        return save(s);
    }
    case 0x23:
        return write_drive_sectors(s, cdb, data_out);
    case 0x2F: {
        if (cdb[2] >= s.drives.size())
            return device_error(player_error::kInvalidDriveNumber);
        PlayerDrive& d = s.drives[cdb[2]];
        // Erases this drive's span only. Its table entry keeps type, tag, size and place, so the
        // drive can be written again without a new allocation.
        if (!image_.erase(d.offset, d.bytes).empty())
            return device_error(player_error::kWriteFailure);
        d.product = d.component = DriveVersion{};  // an erased drive holds no firmware
        return save(s);
    }
    case 0x31:
        // The words given to leave_bus here and below are those the last_reset key accepts.
        return leave_bus(s, "chip");
    case 0x41:
        // Needs an allocated table, as the data stores do; erasing the media with 0x07 undoes
        // both.
        if (s.drives.empty())
            return device_error(player_error::kMediaNotAllocated);
        s.janus_initialized = true;
        return save(s);
    case 0x42:
        return leave_bus(s, "recovery");
    case 0x43:
        if (s.drives.empty())
            return device_error(player_error::kMediaNotAllocated);
        // Initialising a store twice is harmless, because the set holds each number once.
        s.data_stores.insert(cdb[2]);
        return save(s);
    case 0x44:
        return leave_bus(s, "updater");
    default:
        return invalid_field(true, 1);
    }
}

}  // namespace hvx::sim
