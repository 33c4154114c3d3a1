#pragma once
// The 128-byte pass-through request block the recorder link builds: a 44-byte
// header naming the command, the data direction and length, and the offsets of
// the sense and data buffers inside the same block, which also carries the
// answer back. Offsets are bytes, multi-byte values little-endian.

#include "platform/drive_view.h"

#include <cstdint>
#include <span>

namespace hvx::platform {

namespace request_block {
inline constexpr std::size_t kSize = 128;
inline constexpr std::size_t kLength = 0;            // u16: header length (44)
inline constexpr std::size_t kStatus = 2;            // u8: SCSI status on return
inline constexpr std::size_t kCdbLength = 6;         // u8
inline constexpr std::size_t kSenseLength = 7;       // u8
inline constexpr std::size_t kDirection = 8;         // u8: 1 from the device, 0 to it
inline constexpr std::size_t kTransferLength = 12;   // u32; on return, the bytes moved
inline constexpr std::size_t kTimeout = 16;          // u32 seconds
inline constexpr std::size_t kDataOffset = 20;       // u32
inline constexpr std::size_t kSenseOffset = 24;      // u32
inline constexpr std::size_t kCdb = 28;              // 16 bytes
inline constexpr std::size_t kHeaderLength = 44;
}  // namespace request_block

// Runs the command a request block describes on `volume` and writes the answer
// (data, sense, status, and the transfer length the data phase really moved)
// back into the block. False when the block is malformed
// (buffers outside the block, a bad command length), the transport fails, or
// the device does not answer GOOD.
bool execute_request_block(Volume& volume, std::span<std::uint8_t, request_block::kSize> block);

}  // namespace hvx::platform
