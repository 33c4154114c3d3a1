/*
 * Holds the week as a flat vector of slots and finds tasks in it by comparing neighbours. find_run
 * turns one slot into a range and apply_range writes a value over such a range; both treat the
 * week as a ring. A range points at its model and must not be used after the model is gone.
 * settle_schedule decides whether a model exists at all and which triggers it offers.
 */
#include "setup_tool/scheduler/scheduler_model.h"

#include <algorithm>

namespace hvx::setup {

namespace {

// Indexed by kind.
constexpr std::array<schedule_geometry, SCHEDULE_KIND_COUNT> GEOMETRY{{
    {0, 0, 0},
    {0, 0, 0},
    {3, 8, 56},
    {1, 24, 168},
}};
constexpr std::array<std::uint8_t, SCHEDULE_KIND_COUNT> CHUNKS{0, 0, 1, 3};

bool known_kind(int kind) { return kind >= 0 && kind < SCHEDULE_KIND_COUNT; }

}  // namespace

schedule_geometry geometry_of(int kind) { return known_kind(kind) ? GEOMETRY[kind] : schedule_geometry{0, 0, 0}; }

int chunk_count(int kind) { return known_kind(kind) ? CHUNKS[kind] : 0; }

bool kind_has_schedule(int kind) { return geometry_of(kind).slots_per_week > 0; }

// The size comes from the parameter, because `slots` is declared, and so initialised, before
// `kind`.
scheduler_model::scheduler_model(int kind_) : slots(geometry_of(kind_).slots_per_week), kind(kind_) {}

std::unique_ptr<scheduler_model> scheduler_model::create(int kind) {
    if (!kind_has_schedule(kind))
        return nullptr;
    return std::make_unique<scheduler_model>(kind);
}

std::unique_ptr<scheduler_model> scheduler_model::clone() const { return std::make_unique<scheduler_model>(*this); }

bool scheduler_model::assign_from(const scheduler_model& other) {
    if (&other == this)
        return true;
    if (other.kind != kind || other.slots.size() != slots.size())
        return false;
    offered_triggers = other.offered_triggers;
    std::copy(other.slots.begin(), other.slots.end(), slots.begin());
    return true;
}

std::optional<scheduler_range> find_run(scheduler_model& model, std::uint16_t slot) {
    const std::size_t n = model.slots.size();
    if (slot >= n)
        return std::nullopt;
    const scheduler_slot value = model.slots[slot];

    std::size_t last = slot;
    std::size_t steps = 1;
    // `steps` counts the slot itself, so it reaches n just when the whole ring is equal; without
    // that bound the walk would not end.
    for (std::size_t d = (slot + 1) % n; steps < n && model.slots[d] == value; d = (d + 1) % n, ++steps)
        last = d;
    // An equal week is given as 0 … n - 1 whichever slot was asked for, so it does not count as
    // wrapping.
    if (steps == n)
        return scheduler_range{0, static_cast<std::uint16_t>(n - 1), &model};

    std::size_t first = slot;
    steps = 1;
    // Adding n - 1 steps back without going below zero: from slot 0 of 56 it gives 55.
    for (std::size_t d = (slot + n - 1) % n; steps < n && model.slots[d] == value; d = (d + n - 1) % n, ++steps)
        first = d;
    return scheduler_range{static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last), &model};
}

bool apply_range(const scheduler_slot& value, const scheduler_range& range) {
    if (!range.model)
        return false;
    auto& slots = range.model->slots;
    if (range.first >= slots.size() || range.last >= slots.size())
        return false;
    if (range.first <= range.last) {
        std::fill(slots.begin() + range.first, slots.begin() + range.last + 1, value);
    } else {
        // For 54 … 1 in 56 slots this fills 0 and 1, then 54 and 55.
        std::fill(slots.begin(), slots.begin() + range.last + 1, value);
        std::fill(slots.begin() + range.first, slots.end(), value);
    }
    return true;
}

bool settle_schedule(std::unique_ptr<scheduler_model>& model, int settled_kind, bool offers_pir) {
    if (!kind_has_schedule(settled_kind)) {
        model.reset();
        return false;
    }
    if (model && model->kind != settled_kind)
        model.reset();
    bool created = false;
    if (!model) {
        model = scheduler_model::create(settled_kind);
        created = true;
    }
    // The offer is set anew on a kept model too, while its slots stay as they are.
    model->offered_triggers = DEFAULT_OFFERED_TRIGGERS;
    model->offered_triggers.pir = offers_pir ? 1 : 0;
    return created;
}

}  // namespace hvx::setup
