#pragma once
// The player's media allocation: decoding an allocation request, laying the
// drives out on the media, and the allocation table as the player reports it.

#include "simulator/player_state.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace hvx::sim {

struct DriveRequest {
    std::uint8_t type = 0;
    std::uint8_t tag = 0;
    std::uint64_t bytes = 0;  // 0: a data drive takes (its share of) the rest, any other a default size
};

// A hidden or system drive requested with size 0 gets this much.
inline constexpr std::uint64_t kDefaultDriveBytes = 1ull << 20;

// The request payload: entry i at byte 10 i (type, tag, 64-bit size most
// significant byte first). Empty when the payload is too short for `count` entries.
std::optional<std::vector<DriveRequest>> decode_allocation_request(std::size_t count,
                                                                   std::span<const std::uint8_t> payload);

// Lays the drives out one after another in request order, each rounded up to
// whole sectors; data drives of size 0 share what is left equally. Returns 0
// or the player's error code (too many drives, unknown type, too large).
std::uint16_t lay_out_drives(const std::vector<DriveRequest>& requests, std::uint64_t media_bytes,
                             std::uint32_t sector_bytes, std::vector<PlayerDrive>& out);

// Gives each drive the offset where the one before it ends, the first
// starting at the media's start; returns the bytes they take together.
std::uint64_t place_back_to_back(std::vector<PlayerDrive>& drives);

// Entry count (16-bit), then `room` entries of 11 bytes: drive number, type,
// tag, 64-bit size in bytes; entries past the table stay zero.
std::vector<std::uint8_t> encode_allocation_table(const std::vector<PlayerDrive>& drives, std::size_t room);

// The table a new player leaves the factory with: firmware 0x50, data 0x0A,
// Janus 0x0B, settings 0x0C, firmware 0x60 and 0x70.
std::vector<DriveRequest> factory_requests();

}  // namespace hvx::sim
