#pragma once
// The human-readable account of a recorder's state that "hvxsim show" prints:
// model, firmware, clock in UTC and in the recorder's local time, the settings
// block byte by byte, the schedule chunks, and every page as raw hex.

#include "simulator/recorder_state.h"

#include <string>

namespace hvx::sim {

// Lines of the form "label:  value"; labels padded to the width hvxsim uses.
std::string describe_state(const RecorderState& state);

// "video quality = 4 (high)", "settings byte 30 = 0xff (not set)".
std::string describe_settings_byte(std::size_t index, std::uint8_t value);

}  // namespace hvx::sim
