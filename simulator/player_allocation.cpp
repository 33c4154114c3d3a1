/*
 * Turns an allocation request into drives on the media and reports drives as a byte table. Decoded
 * requests and the factory list have the same form, which the layout step sizes, places and hands
 * to the caller only on success. An error leaves the caller's list as it was.
 */
#include "simulator/player_allocation.h"

#include "simulator/byte_order.h"
#include "simulator/player_sense.h"

namespace hvx::sim {

std::optional<std::vector<DriveRequest>> decode_allocation_request(std::size_t count,
                                                                   std::span<const std::uint8_t> payload) {
    // Bytes past the last entry are ignored, and a count of 0 gives an empty list rather than
    // nullopt.
    if (payload.size() < 10 * count)
        return std::nullopt;
    std::vector<DriveRequest> requests;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = 10 * i;
        requests.push_back({payload[at], payload[at + 1], get_be(payload, at + 2, 8)});
    }
    return requests;
}

std::uint16_t lay_out_drives(const std::vector<DriveRequest>& requests, std::uint64_t media_bytes,
                             std::uint32_t sector_bytes, std::vector<PlayerDrive>& out) {
    if (requests.size() > kMaxPlayerDrives)
        return player_error::kMaximumDrives;
    std::vector<PlayerDrive> drives;
    std::uint64_t fixed = 0;
    std::size_t sharing = 0;
    for (const auto& r : requests) {
        if (r.type > kHiddenDataDrive)
            return player_error::kDriveTypeNotSupported;
        PlayerDrive d;
        d.type = r.type;
        d.tag = r.tag;
        std::uint64_t bytes = r.bytes;
        if (bytes == 0 && r.type == kDataDrive) {
            // The share depends on the sum of all fixed drives, so it is filled in after the loop.
            ++sharing;
        } else {
            if (bytes == 0)
                bytes = kDefaultDriveBytes;
            if (bytes > media_bytes)
                return player_error::kAllocationTooLarge;
            // Rounds up: with 512-byte sectors, 1000 bytes become 1511 / 512 * 512 = 1024. The sum
            // is checked after this, since rounding can push it past the media.
            d.bytes = (bytes + sector_bytes - 1) / sector_bytes * sector_bytes;
            fixed += d.bytes;
            if (fixed > media_bytes)
                return player_error::kAllocationTooLarge;
        }
        drives.push_back(d);
    }
    if (sharing) {
        // The check on fixed keeps the subtraction from wrapping. Shares round down: 10000 bytes
        // left for 3 drives give 3333, then 3072 with 512-byte sectors, and the remainder stays
        // unused.
        std::uint64_t share = (media_bytes - fixed) / sharing / sector_bytes * sector_bytes;
        if (share == 0)
            return player_error::kAllocationTooLarge;
        for (std::size_t i = 0; i < drives.size(); ++i)
            if (requests[i].bytes == 0 && requests[i].type == kDataDrive)
                drives[i].bytes = share;
    }
    place_back_to_back(drives);
    out = std::move(drives);
    return 0;
}

std::uint64_t place_back_to_back(std::vector<PlayerDrive>& drives) {
    std::uint64_t offset = 0;
    for (auto& d : drives) {
        d.offset = offset;
        offset += d.bytes;
    }
    return offset;
}

std::vector<std::uint8_t> encode_allocation_table(const std::vector<PlayerDrive>& drives, std::size_t room) {
    std::size_t listed = std::min(room, drives.size());
    // The length follows room, not the number of drives: room 6 gives 68 bytes even for one drive.
    std::vector<std::uint8_t> table(2 + 11 * room, 0);
    table[0] = std::uint8_t(listed >> 8);
    table[1] = std::uint8_t(listed);
    for (std::size_t i = 0; i < listed; ++i) {
        std::uint8_t* e = &table[2 + 11 * i];
        e[0] = std::uint8_t(i);
        e[1] = drives[i].type;
        e[2] = drives[i].tag;
        for (int b = 0; b < 8; ++b)
            e[3 + b] = std::uint8_t(drives[i].bytes >> (8 * (7 - b)));
    }
    return table;
}

std::vector<DriveRequest> factory_requests() {
    constexpr std::uint64_t MiB = 1ull << 20;
    // The data drive's 0 leaves it whatever the five fixed drives, 14 MiB together, do not take.
    return {
        {kSystemDrive, 0x50, 4 * MiB},  {kDataDrive, 0x0A, 0},          {kHiddenDataDrive, 0x0B, 1 * MiB},
        {kHiddenDataDrive, 0x0C, 1 * MiB}, {kSystemDrive, 0x60, 4 * MiB}, {kSystemDrive, 0x70, 4 * MiB},
    };
}

}  // namespace hvx::sim
