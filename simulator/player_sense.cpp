/*
 * Splits a player error code over ASC and ASCQ: 0x10D becomes 0x01, 0x0D.
 */
#include "simulator/player_sense.h"

namespace hvx::sim {

ScsiReply device_error(std::uint16_t code) {
    return check_condition(kSenseVendorSpecific, std::uint8_t(code >> 8), std::uint8_t(code));
}

}  // namespace hvx::sim
