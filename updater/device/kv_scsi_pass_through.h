#pragma once
// The pass-through block one command travels in: a 44-byte header (the
// layout the recorder link's request block uses), the block's size, the
// sense area and the data area, all in one zero-filled allocation of L + 71
// bytes, where L is the larger of the payload and the expected answer.
// Multi-byte header values are little-endian.

#include "platform/scsi_command.h"
#include "updater/device/kv_byte_array.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace hvx::updater::pass_through {

inline constexpr std::size_t kHeaderLength = 44;
inline constexpr std::size_t kBlockSizeField = 44;  // u32: L + 71
inline constexpr std::size_t kReservedField = 48;   // u32: 0
inline constexpr std::size_t kSenseOffset = 52;
inline constexpr std::size_t kSenseLength = 18;
inline constexpr std::size_t kDataOffset = 70;
inline constexpr std::size_t kOverhead = 71;

// Fills `block` for one command. `payload` is sent for writes; the answer of
// a read needs `responseLength` bytes. 0, or -1 when the block cannot be
// allocated.
int Build(CKvByteArray& block, std::span<const std::uint8_t> cdb, bool isWrite,
          std::span<const std::uint8_t> payload, std::size_t responseLength, unsigned timeoutSeconds);

// The transfer length L, the data direction and the timeout the header holds.
std::uint32_t TransferLength(const CKvByteArray& block);
bool IsDataIn(const CKvByteArray& block);

// The command the header describes; its data span points into `block`.
platform::ScsiCommand ToCommand(CKvByteArray& block);
// Writes the device's SCSI status and sense bytes back into the header and
// sense area, as a driver would.
void StoreResult(CKvByteArray& block, const platform::ScsiResult& result);

std::uint8_t ScsiStatus(const CKvByteArray& block);
std::span<const std::uint8_t> Sense(const CKvByteArray& block);
std::span<const std::uint8_t> Data(const CKvByteArray& block);

}  // namespace hvx::updater::pass_through
