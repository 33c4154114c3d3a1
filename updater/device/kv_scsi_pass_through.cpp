/*
 * Packs one SCSI command into a single contiguous block and unpacks it again. Build lays out
 * header, sense area and data; ToCommand turns that block into the platform's command, whose data
 * span points back into it, so a read's answer lands in the block directly. StoreResult then adds
 * status and sense, after which the accessors can be used. The block is the only state, and it
 * must not be resized while a command or a view of it is in use.
 */
#include "updater/device/kv_scsi_pass_through.h"

#include "platform/scsi_request_block.h"

#include <algorithm>

namespace hvx::updater::pass_through {

namespace rb = platform::request_block;

namespace {

void put_u16_le(CKvByteArray& block, std::size_t at, std::uint16_t value) {
    block.SetByte(at, static_cast<std::uint8_t>(value));
    block.SetByte(at + 1, static_cast<std::uint8_t>(value >> 8));
}

// Lowest byte first: 0x00000200 is stored as 00 02 00 00.
void put_u32_le(CKvByteArray& block, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        block.SetByte(at + i, static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t get_u32_le(const CKvByteArray& block, std::size_t at) {
    std::uint32_t value = 0;
    block.GetU32Le(at, value);
    return value;
}

std::uint8_t get_byte(const CKvByteArray& block, std::size_t at) {
    std::uint8_t value = 0;
    block.GetByte(at, value);
    return value;
}

}  // namespace

int Build(CKvByteArray& block, std::span<const std::uint8_t> cdb, bool isWrite,
          std::span<const std::uint8_t> payload, std::size_t responseLength, unsigned timeoutSeconds) {
    std::size_t length = std::max(payload.size(), responseLength);
    // The size field is 32 bits wide, so L + 71 must fit in it, and the command area takes at most
    // 16 bytes.
    if (cdb.size() > 16 || length > 0xFFFFFFFFu - kOverhead)
        return -1;
    // Going through size 0 drops the bytes of an earlier command. The sense area depends on that:
    // if a device sends 8 sense bytes, the other ten must read as zero. A 512-byte read gives a
    // block of 583 bytes, with one spare byte after the data.
    if (block.SetSize(0) != 0 || block.SetSize(length + kOverhead) != 0)
        return -1;

    put_u16_le(block, rb::kLength, static_cast<std::uint16_t>(kHeaderLength));
    block.SetByte(rb::kCdbLength, static_cast<std::uint8_t>(cdb.size()));
    block.SetByte(rb::kSenseLength, static_cast<std::uint8_t>(kSenseLength));
    block.SetByte(rb::kDirection, isWrite ? 0 : 1);
    put_u32_le(block, rb::kTransferLength, static_cast<std::uint32_t>(length));
    put_u32_le(block, rb::kTimeout, timeoutSeconds);
    put_u32_le(block, rb::kDataOffset, static_cast<std::uint32_t>(kDataOffset));
    put_u32_le(block, rb::kSenseOffset, static_cast<std::uint32_t>(kSenseOffset));
    block.CopyFrom(rb::kCdb, cdb);
    put_u32_le(block, kBlockSizeField, static_cast<std::uint32_t>(length + kOverhead));
    // If the expected answer is longer than the payload, the rest of the data area stays zero and
    // is still part of the transfer.
    if (isWrite)
        block.CopyFrom(kDataOffset, payload);
    return 0;
}

std::uint32_t TransferLength(const CKvByteArray& block) { return get_u32_le(block, rb::kTransferLength); }

bool IsDataIn(const CKvByteArray& block) { return get_byte(block, rb::kDirection) != 0; }

platform::ScsiCommand ToCommand(CKvByteArray& block) {
    platform::ScsiCommand command;
    std::size_t cdbLength = std::min<std::size_t>(get_byte(block, rb::kCdbLength), 16);
    command.cdb.assign(block.GetData() + rb::kCdb, block.GetData() + rb::kCdb + cdbLength);
    std::size_t length = TransferLength(block);
    // Without data, or if the stored length runs past the block, the command keeps its default
    // direction and an empty span.
    if (length > 0 && kDataOffset + length <= block.GetSize()) {
        command.direction = IsDataIn(block) ? platform::DataDirection::FromDevice : platform::DataDirection::ToDevice;
        command.data = std::span<std::uint8_t>(block.GetData() + kDataOffset, length);
    }
    command.timeout_seconds = get_u32_le(block, rb::kTimeout);
    return command;
}

void StoreResult(CKvByteArray& block, const platform::ScsiResult& result) {
    block.SetByte(rb::kStatus, result.status);
    // Longer sense data is cut to 18 bytes, so it cannot run into the data area that follows.
    std::size_t n = std::min(result.sense.size(), kSenseLength);
    block.CopyFrom(kSenseOffset, result.sense.data(), n);
}

std::uint8_t ScsiStatus(const CKvByteArray& block) { return get_byte(block, rb::kStatus); }

std::span<const std::uint8_t> Sense(const CKvByteArray& block) {
    return block.Bytes().subspan(kSenseOffset, kSenseLength);
}

// Needs a block filled by Build, because the length is taken from the header without a check
// against the block's size.
std::span<const std::uint8_t> Data(const CKvByteArray& block) {
    return block.Bytes().subspan(kDataOffset, TransferLength(block));
}

}  // namespace hvx::updater::pass_through
