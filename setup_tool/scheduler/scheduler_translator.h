#pragma once
// The slot codec of the schedule chunk: 56 slots of a chunk packed as 6-bit
// codes, four to a 24-bit little-endian group.

#include "setup_tool/scheduler/scheduler_model.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace hvx::setup {

inline constexpr std::size_t SCHEDULE_CHUNK_SIZE = 48;
inline constexpr std::size_t CHUNK_KIND_OFFSET = 0;
inline constexpr std::size_t CHUNK_INDEX_OFFSET = 1;
inline constexpr std::size_t CHUNK_WEEK_START_OFFSET = 2;
inline constexpr std::size_t CHUNK_GROUPS_OFFSET = 6;
inline constexpr std::size_t CHUNK_GROUP_COUNT = 14;
inline constexpr std::size_t SLOTS_PER_GROUP = 4;
inline constexpr std::size_t SLOTS_PER_CHUNK = CHUNK_GROUP_COUNT * SLOTS_PER_GROUP;  // 56

using chunk_bytes = std::span<std::uint8_t, SCHEDULE_CHUNK_SIZE>;
using const_chunk_bytes = std::span<const std::uint8_t, SCHEDULE_CHUNK_SIZE>;

// Bit 0 record, 1 voice, 2 motion, 3 vibration, 4 PIR, 5 reserved; each byte
// contributes its lowest bit.
std::uint8_t slot_code(const scheduler_slot& slot);
scheduler_slot slot_from_code(std::uint8_t code);

// True when the chunk with this index lies wholly inside the model's slots.
bool chunk_fits(const scheduler_model& model, std::size_t index);

class scheduler_dvr_packet_translator {
public:
    // Model → chunk: fills chunk bytes 6-47 from the slots of the chunk whose
    // index is in chunk byte 1; bytes 0-5 are left alone. False (chunk
    // untouched) when that chunk does not lie inside the model.
    virtual bool to_packet(chunk_bytes chunk, const scheduler_model& model) const = 0;
    // Chunk → model: overwrites the 56 slots of the chunk whose index is in
    // chunk byte 1. False (model untouched) when they do not lie inside it.
    virtual bool from_packet(scheduler_model& model, const_chunk_bytes chunk) const = 0;
    virtual ~scheduler_dvr_packet_translator() = default;
};

// Serves both schedule kinds; holds no data.
class scheduler_dvr_packet_translator_I_II final : public scheduler_dvr_packet_translator {
public:
    bool to_packet(chunk_bytes chunk, const scheduler_model& model) const override;
    bool from_packet(scheduler_model& model, const_chunk_bytes chunk) const override;
};

}  // namespace hvx::setup
