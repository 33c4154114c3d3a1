/*
 * Copies a recorder's shared data model into a snapshot, and renders snapshots and drive listings
 * as text or JSON. take_snapshot is the one function here that touches the shared model, and it
 * does so under the model's lock; state_text and state_json then work from the copy alone and need
 * no lock. The listing functions are separate from that path: they take rows the caller has
 * already filled in, where an empty model name means the recorder was not read.
 */
#include "setup_tool/cli/state_report.h"

#include "setup_tool/cli/schedule_text.h"
#include "setup_tool/link/device_state_record.h"
#include "setup_tool/link/model_registry.h"

#include <cstdio>

namespace hvx::setup::cli {

recorder_snapshot take_snapshot(const recorder_data_model& model, char letter, const payload& record) {
    recorder_snapshot s;
    s.letter = letter;
    // The identifier comes from the caller's record, not from the model, so it needs no lock. A
    // payload that is_record refuses is never indexed, and the identifier stays empty.
    if (is_record(record))
        s.identifier = to_utf8(identifier_from_info_bytes(&record[record::info + 1], 15));
    // Held until the return, so that clock, zone offset, settings and schedule all belong to one
    // state of the model.
    std::lock_guard guard(model.lock);
    s.model_type = model.model_type;
    // model_type is used directly as the row index, so it must name a row of the registry.
    s.model = to_utf8(std::wstring(model_rows()[std::size_t(model.model_type)].identifier));
    // A length byte beyond the text (the link clamps it to the page) brings
    // zero bytes along; they are no part of the version.
    s.firmware = to_utf8(model.firmware_version);
    s.clock = model.clock;
    s.zone_offset = model.zone_offset;
    s.daylight = model.daylight_flag;
    s.settings = model.settings_block;
    // The snapshot owns its own clone and stays usable after the lock is released. A null schedule
    // stays null, which the printers show as "none" and null.
    if (model.schedule)
        s.schedule = model.schedule->clone();
    return s;
}

namespace {

std::string schedule_summary(const scheduler_model* schedule) {
    if (!schedule)
        return "none (this model keeps no weekly schedule)";
    int slots = 0;
    // Only the record flag counts: a slot with triggers but no record adds nothing. Mon
    // 08:00-18:00 and Sat 22:00-24:00 in kind 3 give 10 + 2, printed as "12 of 168 slots
    // recording".
    for (const auto& slot : schedule->slots)
        slots += slot.record;
    return "kind " + std::to_string(schedule->kind) + " (" + std::to_string(geometry_of(schedule->kind).hours_per_slot) +
           "-hour slots), " + std::to_string(slots) + " of " + std::to_string(schedule->slots.size()) +
           " slots recording";
}

std::string drive_text(char letter) { return std::string(1, letter) + ":"; }

}  // namespace

std::string state_text(const recorder_snapshot& s) {
    std::string out;
    out += "drive:       " + drive_text(s.letter) + "\n";
    out += "model:       " + s.model;
    // The recorder's own text goes through json_string, so quotes and control characters in it
    // reach the terminal escaped.
    if (s.identifier != s.model)
        out += " (the recorder calls itself " + json_string(s.identifier) + ", not a known model)";
    out += "\n";
    out += "firmware:    " + s.firmware + "\n";
    // Local time is the UTC clock plus the zone offset; the daylight value is not added. Clock
    // 1740830400 with offset 3600 prints 13:00:00 here and 12:00:00 on the UTC line.
    out += "clock:       " + format_calendar_time(s.local_clock()) + " recorder local time\n";
    out += "clock UTC:   " + format_calendar_time(s.clock) + " (" + std::to_string(s.clock) + ")\n";
    out += "zone offset: " + format_zone_offset(s.zone_offset) + " (" + std::to_string(s.zone_offset) + " s)\n";
    out += "daylight:    " + std::to_string(s.daylight) + "\n";
    out += "settings:    " + to_hex(s.settings.data(), s.settings.size()) + "\n";
    out += "schedule:    " + schedule_summary(s.schedule.get()) + "\n";
    return out;
}

std::string state_json(const recorder_snapshot& s) {
    std::string out = "{";
    out += "\"drive\":" + json_string(std::string(1, s.letter));
    out += ",\"model\":" + json_string(s.model);
    out += ",\"model_type\":" + std::to_string(s.model_type);
    out += ",\"identifier\":" + json_string(s.identifier);
    out += ",\"firmware\":" + json_string(s.firmware);
    out += ",\"clock\":" + std::to_string(s.clock);
    out += ",\"clock_utc\":" + json_string(format_calendar_time(s.clock));
    out += ",\"local_time\":" + json_string(format_calendar_time(s.local_clock()));
    out += ",\"zone_offset\":" + std::to_string(s.zone_offset);
    out += ",\"daylight\":" + std::to_string(s.daylight);
    out += ",\"settings\":" + json_string(to_hex(s.settings.data(), s.settings.size()));
    out += ",\"schedule\":" + (s.schedule ? format_schedule_json(*s.schedule) : std::string("null"));
    return out + "}";
}

std::string listing_text(const std::vector<recorder_listing>& rows) {
    std::string out = "DRIVE  MODEL            FIRMWARE         CARD  SERVED\n";
    char line[160];
    for (const auto& r : rows) {
        // The order matters: marker files explain an unserved recorder first, and only without
        // them is another recorder given as the reason.
        std::string served = r.served            ? "yes"
                             : r.marker_files    ? "no (all four marker files on the card)"
                                                 : "no (another recorder is served)";
        // The model decides both columns, so a recorder that was read but has an empty firmware
        // text shows a blank, not "-". The widths pad short values and do not cut long ones.
        std::snprintf(line, sizeof line, "%-6s %-16s %-16s %-5s %s\n", drive_text(r.letter).c_str(),
                      r.model.empty() ? "-" : r.model.c_str(), r.model.empty() ? "-" : r.firmware.c_str(), r.card ? "yes" : "no",
                      served.c_str());
        out += line;
    }
    return out;
}

std::string listing_json(const std::vector<recorder_listing>& rows) {
    std::string out = "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        // The comma goes before every row but the first, so no rows at all give "[]".
        out += i ? "," : "";
        out += "{\"drive\":" + json_string(std::string(1, r.letter));
        out += ",\"model\":" + (r.model.empty() ? std::string("null") : json_string(r.model));
        out += ",\"firmware\":" + (r.model.empty() ? std::string("null") : json_string(r.firmware));
        // The std::string is needed because two plain character pointers cannot be joined with +.
        out += std::string(",\"card\":") + (r.card ? "true" : "false");
        out += std::string(",\"served\":") + (r.served ? "true" : "false");
        out += std::string(",\"marker_files\":") + (r.marker_files ? "true" : "false") + "}";
    }
    return out + "]";
}

}  // namespace hvx::setup::cli
