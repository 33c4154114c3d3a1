/*
 * Builds the fixed byte layouts that a virtual device answers with: sense data, CHECK CONDITION
 * replies and INQUIRY data. The replies build on each other, with the invalid-field reply adding a
 * field pointer to a plain check condition. Nothing is stored between calls.
 */
#include "simulator/sim_device.h"

#include <algorithm>

namespace hvx::sim {

std::vector<std::uint8_t> fixed_sense(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq) {
    std::vector<std::uint8_t> sense(18, 0);
    sense[0] = 0x70;  // current error, fixed format
    sense[2] = key & 0x0F;
    // Counts the bytes after this one: 8 + 10 makes the 18 bytes allocated.
    sense[7] = 10;    // additional sense length
    sense[12] = asc;
    sense[13] = ascq;
    return sense;
}

ScsiReply check_condition(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq) {
    ScsiReply reply;
    reply.status = 0x02;
    reply.sense = fixed_sense(key, asc, ascq);
    return reply;
}

ScsiReply invalid_field(bool in_cdb, std::uint16_t byte, int bit) {
    ScsiReply reply = check_condition(kSenseIllegalRequest, in_cdb ? kAscInvalidFieldInCdb : kAscInvalidFieldInParameterList, 0);
    // 0x80 marks the pointer as valid, 0x40 places it in the command block, and 0x08 says the low
    // three bits name a bit. Bit 3 of a command block byte gives 0xCB; a negative bit leaves the
    // low four bits clear.
    reply.sense[15] = std::uint8_t(0x80 | (in_cdb ? 0x40 : 0) | (bit >= 0 ? 0x08 | (bit & 7) : 0));
    // The byte position is stored high byte first.
    reply.sense[16] = std::uint8_t(byte >> 8);
    reply.sense[17] = std::uint8_t(byte);
    return reply;
}

std::vector<std::uint8_t> standard_inquiry(std::size_t length, const std::string& vendor, std::uint8_t vendor_pad,
                                           const std::string& product, const std::string& revision) {
    // At least 36 bytes are needed even for a shorter request, since the revision is written up to
    // byte 35.
    std::vector<std::uint8_t> data(std::max<std::size_t>(length, 36), 0);
    data[0] = 0x00;  // direct-access block device
    data[1] = 0x80;  // removable medium
    data[2] = 0x02;
    data[3] = 0x02;  // response data format 2
    // Counts the bytes after byte 4, so 36 bytes give 31; the cap keeps a long answer from
    // wrapping in one byte.
    data[4] = std::uint8_t(std::min<std::size_t>(data.size() - 5, 255));
    auto put = [&](std::size_t offset, std::size_t width, const std::string& text, std::uint8_t pad) {
        // Text longer than its field is cut, so it cannot run into the next one.
        for (std::size_t i = 0; i < width; ++i)
            data[offset + i] = i < text.size() ? std::uint8_t(text[i]) : pad;
    };
    put(8, 8, vendor, vendor_pad);
    put(16, 16, product, ' ');
    put(32, 4, revision, ' ');
    return data;
}

}  // namespace hvx::sim
