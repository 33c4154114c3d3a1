#pragma once
// The weekly recording plan of one recorder: the week cut into equal slots,
// each saying whether the recorder records in it and on which triggers.
// Tasks are not stored; a task is a maximal cyclic run of equal recording slots.

#include "setup_tool/link/model_registry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace hvx::setup {

// One slot. Every byte is 0 or 1; `reserved` is carried unchanged from what was read.
struct scheduler_slot {
    std::uint8_t record = 0;
    std::uint8_t voice = 0;
    std::uint8_t motion = 0;
    std::uint8_t vibration = 0;
    std::uint8_t pir = 0;
    std::uint8_t reserved = 0;

    friend bool operator==(const scheduler_slot&, const scheduler_slot&) = default;
};
static_assert(sizeof(scheduler_slot) == 6, "a slot is six bytes");

// Slot geometry of a schedule kind; kinds 0 and 1 (and anything unknown) have none.
struct schedule_geometry {
    std::uint8_t hours_per_slot;
    std::uint8_t slots_per_day;
    std::uint16_t slots_per_week;
};

inline constexpr int SCHEDULE_KIND_COUNT = 4;
inline constexpr int DAYS_PER_WEEK = 7;

schedule_geometry geometry_of(int kind);
int chunk_count(int kind);
// True for the kinds that have slots (2 and 3).
bool kind_has_schedule(int kind);

// What every recorder with a schedule offers: voice, motion and vibration.
inline constexpr scheduler_slot DEFAULT_OFFERED_TRIGGERS{1, 1, 1, 1, 0, 0};

class scheduler_model {
public:
    // An all-free week of the kind; `slots` is empty for a kind without slots.
    explicit scheduler_model(int kind);
    // Null for a kind without slots.
    static std::unique_ptr<scheduler_model> create(int kind);

    // Deep copy: the copy has its own slot vector.
    scheduler_model(const scheduler_model&) = default;
    std::unique_ptr<scheduler_model> clone() const;
    // Plain assignment would silently accept another kind; use assign_from.
    scheduler_model& operator=(const scheduler_model&) = delete;

    // Copies kind, offered triggers and every slot into this model. Refused
    // (false, nothing changed) when the other model is of another kind: its
    // slots would not mean the same hours here.
    bool assign_from(const scheduler_model& other);

    std::uint16_t slots_per_week() const { return static_cast<std::uint16_t>(slots.size()); }

    std::vector<scheduler_slot> slots;
    // Byte 1 voice, 2 motion, 3 vibration, 4 PIR: 1 when the recorder offers
    // that trigger. Byte 0 and byte 5 are not consulted.
    scheduler_slot offered_triggers = DEFAULT_OFFERED_TRIGGERS;
    std::int32_t kind = 0;
};

// Slots `first` … `last` of a model; wraps over the end of the week when last < first.
struct scheduler_range {
    std::uint16_t first = 0;
    std::uint16_t last = 0;
    scheduler_model* model = nullptr;

    bool wraps() const { return last < first; }
    bool contains(std::uint16_t slot) const {
        return wraps() ? (slot >= first || slot <= last) : (slot >= first && slot <= last);
    }
};

// The maximal cyclic run of slots equal to slot `slot`; 0 … N-1 when the whole
// week is equal. Empty when `slot` is not a slot of the model.
std::optional<scheduler_range> find_run(scheduler_model& model, std::uint16_t slot);

// Stores `value` into every slot of the range, wrapping when last < first.
// False (nothing changed) when the range has no model or lies outside it.
bool apply_range(const scheduler_slot& value, const scheduler_range& range);

// Settles the schedule after a device-state record: the kind and the offered
// triggers come from the recorder's model type. A kind without slots destroys
// the model; a model of another kind is destroyed; with none left a new empty
// one is created. Returns true when an empty model was created here, in which
// case no further chunks are to be fetched for this record.
bool settle_schedule(std::unique_ptr<scheduler_model>& model, int settled_kind, bool offers_pir);

// The same, for a model type of the model registry.
inline bool settle_schedule_for_model_type(std::unique_ptr<scheduler_model>& model, int model_type) {
    return settle_schedule(model, schedule_kind_of(model_type), schedule_offers_pir(model_type));
}

}  // namespace hvx::setup
