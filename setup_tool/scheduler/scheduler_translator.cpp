/*
 * Converts between slots and the packed groups of a schedule chunk. Both directions take the chunk
 * index from the chunk itself and check it against the model before they write anything.
 */
#include "setup_tool/scheduler/scheduler_translator.h"

namespace hvx::setup {

// The masks keep a larger value out of its neighbour's bit: an unmasked voice of 2 would set the
// motion bit.
std::uint8_t slot_code(const scheduler_slot& slot) {
    return static_cast<std::uint8_t>((slot.record & 1) | (slot.voice & 1) << 1 | (slot.motion & 1) << 2 |
                                     (slot.vibration & 1) << 3 | (slot.pir & 1) << 4 | (slot.reserved & 1) << 5);
}

// The bits fill the slot's members in declaration order; bits 6 and 7 of the code are ignored.
scheduler_slot slot_from_code(std::uint8_t code) {
    auto bit = [code](int n) { return static_cast<std::uint8_t>((code >> n) & 1); };
    return scheduler_slot{bit(0), bit(1), bit(2), bit(3), bit(4), bit(5)};
}

bool chunk_fits(const scheduler_model& model, std::size_t index) {
    // The end of the chunk must fit: with 168 slots index 2 ends at 168 and passes, index 3 would
    // end at 224.
    return (index + 1) * SLOTS_PER_CHUNK <= model.slots.size();
}

bool scheduler_dvr_packet_translator_I_II::to_packet(chunk_bytes chunk, const scheduler_model& model) const {
    const std::size_t index = chunk[CHUNK_INDEX_OFFSET];
    if (!chunk_fits(model, index))
        return false;
    for (std::size_t g = 0; g < CHUNK_GROUP_COUNT; ++g) {
        const std::size_t s = index * SLOTS_PER_CHUNK + SLOTS_PER_GROUP * g;
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < SLOTS_PER_GROUP; ++k)
            group |= std::uint32_t{slot_code(model.slots[s + k])} << (6 * k);
        // Codes 1, 2, 3, 4 make the group 0x103081, stored as 81 30 10. Group 13 starts at 6 + 39
        // = 45 and so ends on the last byte, 47.
        const std::size_t at = CHUNK_GROUPS_OFFSET + 3 * g;
        chunk[at] = static_cast<std::uint8_t>(group);
        chunk[at + 1] = static_cast<std::uint8_t>(group >> 8);
        chunk[at + 2] = static_cast<std::uint8_t>(group >> 16);
    }
    return true;
}

bool scheduler_dvr_packet_translator_I_II::from_packet(scheduler_model& model, const_chunk_bytes chunk) const {
    const std::size_t index = chunk[CHUNK_INDEX_OFFSET];
    if (!chunk_fits(model, index))
        return false;
    for (std::size_t g = 0; g < CHUNK_GROUP_COUNT; ++g) {
        const std::size_t at = CHUNK_GROUPS_OFFSET + 3 * g;
        const std::uint32_t group = std::uint32_t{chunk[at]} | std::uint32_t{chunk[at + 1]} << 8 |
                                    std::uint32_t{chunk[at + 2]} << 16;
        const std::size_t s = index * SLOTS_PER_CHUNK + SLOTS_PER_GROUP * g;
        // The first slot of a group sits in its lowest six bits, mirroring to_packet().
        for (std::size_t k = 0; k < SLOTS_PER_GROUP; ++k)
            model.slots[s + k] = slot_from_code(static_cast<std::uint8_t>((group >> (6 * k)) & 0x3F));
    }
    return true;
}

}  // namespace hvx::setup
