#pragma once
// The tool's copy of the served recorder's state. The bridge's worker writes
// it while converting a record; the user-interface thread reads it. Both hold
// `lock`, so a reader never sees half of one record and half of another.

#include "setup_tool/scheduler/scheduler_model.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace hvx::setup {

struct recorder_data_model {
    int model_type = 2;
    std::wstring firmware_version;
    std::int32_t zone_offset = 0;
    std::int32_t daylight_flag = 0;
    std::int64_t clock = 0;
    std::array<std::uint8_t, 48> settings_block;
    std::unique_ptr<scheduler_model> schedule;

    mutable std::mutex lock;

    recorder_data_model() { reset(); }
    // The state while no recorder is served. Callers hold `lock`.
    void reset();
};

}  // namespace hvx::setup
