#include "simulator/sim_device.h"

namespace hvx::sim {

std::vector<std::uint8_t> fixed_sense(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq) {
    std::vector<std::uint8_t> sense(18, 0);
    sense[0] = 0x70;  // current error, fixed format
    sense[2] = key & 0x0F;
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
    reply.sense[15] = std::uint8_t(0x80 | (in_cdb ? 0x40 : 0) | (bit >= 0 ? 0x08 | (bit & 7) : 0));
    reply.sense[16] = std::uint8_t(byte >> 8);
    reply.sense[17] = std::uint8_t(byte);
    return reply;
}

}  // namespace hvx::sim
