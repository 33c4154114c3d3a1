/*
 * Builds and reads fixed-size schedule chunks: a few header bytes are handled here and the packed
 * slots are left to the translator. Both directions check the kind first, then the index, and only
 * then touch slots. Building assembles the bytes aside and copies them out at the end; reading
 * either updates the caller's model in place or swaps in a new one once its slots have decoded.
 */
#include "setup_tool/scheduler/scheduler_chunk.h"

#include <algorithm>
#include <array>

namespace hvx::setup {

namespace {

constexpr std::int64_t SECONDS_PER_DAY = 86'400;
// 1970-01-01 was a Thursday; weekday 0 is Sunday.
constexpr std::int64_t EPOCH_WEEKDAY = 4;

// Rounds down where plain division truncates toward zero, so times before 1970 fall in the right
// day: floor_div(-1, 86400) is 0 - 1 = -1.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

chunk_status check_kind(int kind) {
    if (kind < 2)
        return chunk_status::no_schedule;
    if (kind >= SCHEDULE_KIND_COUNT)
        return chunk_status::unknown_kind;
    return chunk_status::ok;
}

}  // namespace

week_clock week_clock_at(std::chrono::system_clock::time_point now, std::int32_t bias_minutes) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count();
    return week_clock{static_cast<std::int64_t>(seconds), bias_minutes};
}

std::uint32_t week_start_time(const week_clock& clock) {
    // For 1700000000 seconds and bias -60: day 19675, weekday 19679 - 2811 * 7 = 2 (Tuesday),
    // Sunday is day 19673 or 1699747200, and the result is 1699743600.
    const std::int64_t days = floor_div(clock.utc_seconds, SECONDS_PER_DAY);
    const std::int64_t weekday = days + EPOCH_WEEKDAY - floor_div(days + EPOCH_WEEKDAY, 7) * 7;
    const std::int64_t week_start = (days - weekday) * SECONDS_PER_DAY;
    return static_cast<std::uint32_t>(week_start + 60 * std::int64_t{clock.bias_minutes});
}

const char* describe(chunk_status status) {
    switch (status) {
    case chunk_status::ok:
        return "ok";
    case chunk_status::wrong_size:
        return "a schedule chunk must be exactly 48 bytes";
    case chunk_status::no_schedule:
        return "schedule kind 0 or 1: the recorder holds no schedule";
    case chunk_status::unknown_kind:
        return "unknown schedule kind (above 3)";
    case chunk_status::outside_model:
        return "chunk index outside the schedule";
    }
    return "unknown status";
}

chunk_status build_chunk(const scheduler_model& model, int index, const week_clock& clock, chunk_bytes chunk) {
    if (const chunk_status kind_status = check_kind(model.kind); kind_status != chunk_status::ok)
        return kind_status;
    if (index < 0 || index >= chunk_count(model.kind) || !chunk_fits(model, static_cast<std::size_t>(index)))
        return chunk_status::outside_model;

    // A local array, because to_packet can still refuse after the header bytes are written.
    std::array<std::uint8_t, SCHEDULE_CHUNK_SIZE> built{};
    built[CHUNK_KIND_OFFSET] = static_cast<std::uint8_t>(model.kind);
    built[CHUNK_INDEX_OFFSET] = static_cast<std::uint8_t>(index);
    const std::uint32_t start = week_start_time(clock);
    // Lowest byte first, whatever the byte order of the machine.
    for (int b = 0; b < 4; ++b)
        built[CHUNK_WEEK_START_OFFSET + b] = static_cast<std::uint8_t>(start >> (8 * b));
    if (!scheduler_dvr_packet_translator_I_II{}.to_packet(built, model))
        return chunk_status::outside_model;
    std::copy(built.begin(), built.end(), chunk.begin());
    return chunk_status::ok;
}

chunk_status read_chunk(std::unique_ptr<scheduler_model>& model, std::span<const std::uint8_t> chunk) {
    if (chunk.size() != SCHEDULE_CHUNK_SIZE)
        return chunk_status::wrong_size;
    const const_chunk_bytes bytes{chunk.data(), SCHEDULE_CHUNK_SIZE};
    const int kind = bytes[CHUNK_KIND_OFFSET];
    if (const chunk_status kind_status = check_kind(kind); kind_status != chunk_status::ok)
        return kind_status;
    if (bytes[CHUNK_INDEX_OFFSET] >= chunk_count(kind))
        return chunk_status::outside_model;

    const scheduler_dvr_packet_translator_I_II translator;
    // Same kind: the slots go into the existing model, so successive chunks add up to one
    // schedule.
    if (model && model->kind == kind)
        return translator.from_packet(*model, bytes) ? chunk_status::ok : chunk_status::outside_model;

    // The new model replaces the old one only after its slots have decoded; the old model's slots
    // are dropped, not converted.
    auto fresh = scheduler_model::create(kind);
    if (!fresh || !translator.from_packet(*fresh, bytes))
        return chunk_status::outside_model;
    model = std::move(fresh);
    return chunk_status::ok;
}

}  // namespace hvx::setup
