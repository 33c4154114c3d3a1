#pragma once
// The tool's copy of the served recorder's state.

#include <array>
#include <cstdint>
#include <string>

namespace hvx::setup {

struct recorder_data_model {
    int model_type = 2;
    std::wstring firmware_version;
    std::int32_t zone_offset = 0;
    std::int32_t daylight_flag = 0;
    std::int64_t clock = 0;
    std::array<std::uint8_t, 48> settings_block;

    recorder_data_model() { reset(); }
    // The state while no recorder is served.
    void reset();
};

}  // namespace hvx::setup
