#pragma once
// Whole schedule chunks as they travel on the recorder's schedule page:
// kind, index, week start time, then the packed slots.

#include "setup_tool/scheduler/scheduler_model.h"
#include "setup_tool/scheduler/scheduler_translator.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>

namespace hvx::setup {

// What the platform's clock reports when a chunk is built: the current UTC
// time and the standard time-zone bias in minutes (UTC = local time + bias).
struct week_clock {
    std::int64_t utc_seconds = 0;
    std::int32_t bias_minutes = 0;
};

week_clock week_clock_at(std::chrono::system_clock::time_point now, std::int32_t bias_minutes);

// Sunday 00:00:00 UTC of the current week, plus 60 × bias, low 32 bits.
std::uint32_t week_start_time(const week_clock& clock);

enum class chunk_status {
    ok,
    wrong_size,      // not exactly 48 bytes
    no_schedule,     // kind 0 or 1: the recorder holds no schedule
    unknown_kind,    // kind above 3
    outside_model,   // the chunk's slots do not all lie inside the model
};

// A short English description for logs and the command-line tool.
const char* describe(chunk_status status);

// Fills all 48 bytes of `chunk` for sending chunk `index` of the model. On any
// status but ok the chunk is left untouched.
chunk_status build_chunk(const scheduler_model& model, int index, const week_clock& clock, chunk_bytes chunk);

// Applies a chunk read from the recorder. Creates a model of the chunk's kind
// when there is none, and replaces one of another kind (its slots would mean
// other hours). On any status but ok the model is left as it was.
chunk_status read_chunk(std::unique_ptr<scheduler_model>& model, std::span<const std::uint8_t> chunk);

}  // namespace hvx::setup
