#pragma once
// The weekly schedule as text people can read and edit: one line per run of
// equal slots within a day, e.g.
//
//     kind 3
//     Mon 08:00-18:00 record
//     Sat 22:00-24:00 record,motion,voice
//
// Times are the slot boundaries of the kind (1-hour slots for kind 3, 3-hour
// slots for kind 2), the end is exclusive (24:00 ends the day). Flags are the
// slot's set bits: "record" alone records always; with triggers (voice,
// motion, vibration, pir) the recorder records only when one fires;
// "reserved" carries the reserved bit. Slots not listed are free. '#' starts
// a comment. Printing and parsing round-trip every slot value.

#include "setup_tool/scheduler/scheduler_model.h"

#include <memory>
#include <string>
#include <string_view>

namespace hvx::setup::cli {

std::string format_schedule_text(const scheduler_model& model);
// One JSON object: kind, hours per slot and the same runs as the text.
std::string format_schedule_json(const scheduler_model& model);

struct schedule_parse_result {
    std::unique_ptr<scheduler_model> model;  // null on error
    std::string error;                       // "line N: ..." on error
};

// Parses text for a recorder whose schedule is of `kind` (2 or 3). A "kind"
// line naming another kind is an error, as is anything outside the slot grid,
// an unknown day or flag, or two lines covering the same slot. A trigger
// without "record" is kept as written (every slot value round-trips); such a
// slot does not record. `no_pir_model`, when not empty, names a recorder that offers no
// PIR trigger: "pir" is then an error on its line.
schedule_parse_result parse_schedule_text(std::string_view text, int kind, const std::string& no_pir_model = {});

// True when the text holds nothing but blanks and comments: no schedule at
// all, as an empty file or a broken pipe gives.
bool schedule_text_is_empty(std::string_view text);

// "record,motion" etc.; empty for a free slot.
std::string slot_flags_text(const scheduler_slot& slot);

}  // namespace hvx::setup::cli
