/*
 * Turns a request block into a ScsiCommand, runs it on a volume and writes the outcome into the
 * same bytes. The command borrows the block's data area, so no copy is made here. Status, moved
 * length and sense go back even when the command fails.
 */
#include "platform/scsi_request_block.h"

#include <algorithm>

namespace hvx::platform {

namespace {

// The top byte is widened first, since 0x80 or more shifted left by 24 does not fit an int.
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

}  // namespace

bool execute_request_block(Volume& volume, std::span<std::uint8_t, request_block::kSize> block) {
    using namespace request_block;
    const std::size_t cdb_length = block[kCdbLength];
    const std::size_t sense_length = block[kSenseLength];
    const std::size_t data_length = u32(block, kTransferLength);
    const std::size_t data_offset = u32(block, kDataOffset);
    const std::size_t sense_offset = u32(block, kSenseOffset);
    // The limit of 16 keeps the command inside the header: kCdb + 16 = 44.
    if ((block[kLength] | block[kLength + 1] << 8) != kHeaderLength || cdb_length == 0 || cdb_length > 16)
        return false;
    // Both buffers must lie inside the block, after the header.
    if (data_offset < kHeaderLength || data_offset > kSize || data_length > kSize - data_offset ||
        sense_offset < kHeaderLength || sense_offset > kSize || sense_length > kSize - sense_offset)
        return false;

    ScsiCommand command;
    command.cdb.assign(block.begin() + kCdb, block.begin() + kCdb + cdb_length);
    // A zero length overrides the direction byte.
    command.direction = data_length == 0              ? DataDirection::None
                        : block[kDirection] == 1 ? DataDirection::FromDevice
                                                      : DataDirection::ToDevice;
    command.data = block.subspan(data_offset, data_length);
    command.timeout_seconds = u32(block, kTimeout);

    ScsiResult result = volume.pass_through(command);
    block[kStatus] = result.status;
    // The transfer length goes back as the bytes the data phase really moved,
    // so a caller can tell a short answer from a whole one.
    const std::size_t moved = data_length - std::min(result.residual, data_length);
    // With 36 bytes asked and a residual of 31, moved is 5; a residual above the request gives 0
    // instead of wrapping.
    for (std::size_t i = 0; i < 4; ++i)
        block[kTransferLength + i] = std::uint8_t(moved >> (8 * i));
    std::size_t n = std::min(result.sense.size(), sense_length);
    std::copy_n(result.sense.begin(), n, block.begin() + sense_offset);
    return result.good();
}

}  // namespace hvx::platform
