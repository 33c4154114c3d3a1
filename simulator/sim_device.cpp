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

}  // namespace hvx::sim
