/*
 * Turns a weekly recording schedule into editable text or JSON and reads the text back. Both
 * writers walk the same list of runs, stretches of equal, non-free slots within one day, and print
 * slot numbers as clock hours. The parser goes the other way: it cuts each line into words, checks
 * day, hours and flags, and fills one slot after another. Slots lie day after day from Sunday, at
 * day * slots_per_day + slot, and one flag table serves writing and reading, so both sides use the
 * same names.
 */
#include "setup_tool/cli/schedule_text.h"

#include "setup_tool/cli/cli_values.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <vector>

namespace hvx::setup::cli {

namespace {

// The position in both tables is the day number used to index the slots, so the order must stay
// Sunday first. kLongDays has to be in lower case because day_from_name compares it as it stands.
constexpr std::array<const char*, DAYS_PER_WEEK> kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, DAYS_PER_WEEK> kLongDays{"sunday",   "monday", "tuesday", "wednesday",
                                                           "thursday", "friday", "saturday"};

struct flag_name {
    const char* name;
    std::uint8_t scheduler_slot::*field;
};
// The order here is the order of flags in text and JSON output. Names must be in lower case, since
// the parser lowers what it reads before comparing.
constexpr std::array<flag_name, 6> kFlags{{{"record", &scheduler_slot::record},
                                          {"voice", &scheduler_slot::voice},
                                          {"motion", &scheduler_slot::motion},
                                          {"vibration", &scheduler_slot::vibration},
                                          {"pir", &scheduler_slot::pir},
                                          {"reserved", &scheduler_slot::reserved}}};

// A slot is free when it equals a default-built one; such slots are left out of the output, and a
// line that would set one is refused.
bool is_free(const scheduler_slot& s) { return s == scheduler_slot{}; }

// The end of a day comes out as "24:00", not "00:00", which parse_hour accepts back.
std::string hour_text(int hour) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d:00", hour);
    return text;
}

// One run of equal, non-free slots inside a day.
struct day_run {
    int day;
    int first_slot;  // slot of the day
    int end_slot;    // exclusive
    scheduler_slot value;
};

// Runs come ordered by day, then by start, and stop at midnight: a recording from Monday into
// Tuesday gives two runs. Equal slots 2 to 5 become first_slot 2 and end_slot 6, which in 3-hour
// slots prints as 06:00-18:00.
std::vector<day_run> runs_of(const scheduler_model& model) {
    std::vector<day_run> runs;
    int per_day = geometry_of(model.kind).slots_per_day;
    // The loops below index slots without further checks, so a model whose size doesn't fit its
    // kind yields no runs.
    if (per_day == 0 || model.slots.size() != std::size_t(per_day) * DAYS_PER_WEEK)
        return runs;
    for (int day = 0; day < DAYS_PER_WEEK; ++day) {
        int s = 0;
        while (s < per_day) {
            const scheduler_slot& v = model.slots[std::size_t(day * per_day + s)];
            int e = s + 1;
            while (e < per_day && model.slots[std::size_t(day * per_day + e)] == v)
                ++e;
            if (!is_free(v))
                runs.push_back({day, s, e, v});
            // Continues at the first differing slot; since e is at least s + 1, the loop always
            // advances.
            s = e;
        }
    }
    return runs;
}

// Changes ASCII letters only, whatever the locale.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

int day_from_name(std::string_view token) {
    std::string name = lower(token);
    for (int d = 0; d < DAYS_PER_WEEK; ++d)
        if (name == lower(kDays[std::size_t(d)]) || name == kLongDays[std::size_t(d)])
            return d;
    return -1;
}

// Counts '\r' as a space, so lines ending in CRLF leave no stray character on the last word.
std::vector<std::string> split_words(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

// "HH:MM" on the hour, 0 to 24.
bool parse_hour(std::string_view text, int& hour) {
    if (text.size() != 5 || text[2] != ':' || text.substr(3) != "00")
        return false;
    if (text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9')
        return false;
    hour = (text[0] - '0') * 10 + (text[1] - '0');
    // 24 is let through for the end of a range. As a start it fails later, because the start must
    // be below an end of at most 24.
    return hour <= 24;
}

}  // namespace

std::string slot_flags_text(const scheduler_slot& slot) {
    std::string out;
    for (const auto& f : kFlags)
        if (slot.*f.field) {
            if (!out.empty())
                out += ',';
            out += f.name;
        }
    return out;
}

std::string format_schedule_text(const scheduler_model& model) {
    schedule_geometry g = geometry_of(model.kind);
    std::string out = "# weekly schedule, " + std::to_string(g.hours_per_slot) + "-hour slots\n";
    out += "# day start-end flags; \"record\" alone records always, with triggers only when one fires\n";
    // Lets parse_schedule_text refuse this text for a recorder of another kind, whose slots have
    // another length.
    out += "kind " + std::to_string(model.kind) + "\n";
    for (const day_run& r : runs_of(model))
        out += std::string(kDays[std::size_t(r.day)]) + " " + hour_text(r.first_slot * g.hours_per_slot) + "-" +
               hour_text(r.end_slot * g.hours_per_slot) + " " + slot_flags_text(r.value) + "\n";
    return out;
}

std::string format_schedule_json(const scheduler_model& model) {
    schedule_geometry g = geometry_of(model.kind);
    std::string out = "{\"kind\":" + std::to_string(model.kind) +
                      ",\"hours_per_slot\":" + std::to_string(g.hours_per_slot) + ",\"runs\":[";
    bool first = true;
    for (const day_run& r : runs_of(model)) {
        out += first ? "" : ",";
        first = false;
        out += "{\"day\":" + json_string(kDays[std::size_t(r.day)]) +
               ",\"start\":" + json_string(hour_text(r.first_slot * g.hours_per_slot)) +
               ",\"end\":" + json_string(hour_text(r.end_slot * g.hours_per_slot)) + ",\"flags\":[";
        bool first_flag = true;
        for (const auto& f : kFlags)
            if (r.value.*f.field) {
                out += (first_flag ? "" : ",") + json_string(f.name);
                first_flag = false;
            }
        out += "]}";
    }
    return out + "]}";
}

// True when only blank lines and # comments are present; a lone "kind" line already counts as
// content. The parser accepts such a text without error, so a caller that wants to tell it apart
// has to ask here.
bool schedule_text_is_empty(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!split_words(line.substr(0, line.find('#'))).empty())
            return false;
    }
    return true;
}

// Stops at the first bad line and returns its message with a null model, so a partly filled
// schedule never gets out. A non-empty no_pir_model both forbids the pir flag and supplies the
// name for that message.
schedule_parse_result parse_schedule_text(std::string_view text, int kind, const std::string& no_pir_model) {
    schedule_geometry g = geometry_of(kind);
    if (g.slots_per_day == 0)
        return {nullptr, "this recorder keeps no weekly schedule"};
    auto model = std::make_unique<scheduler_model>(kind);
    // Which line set each slot, so overlaps can name both lines.
    std::vector<int> owner(model->slots.size(), 0);

    int line_number = 0;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++line_number;
        if (auto hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        std::vector<std::string> words = split_words(line);
        if (words.empty())
            continue;
        auto fail = [&](const std::string& why) {
            return schedule_parse_result{nullptr, "line " + std::to_string(line_number) + ": " + why};
        };

        if (lower(words[0]) == "kind") {
            if (words.size() != 2 || (words[1] != "2" && words[1] != "3"))
                return fail("\"kind\" takes 2 (3-hour slots) or 3 (1-hour slots)");
            // The check above leaves only "2" or "3", so stoi cannot throw.
            if (std::stoi(words[1]) != kind)
                return fail("the schedule is of kind " + words[1] + " but this recorder keeps kind " +
                            std::to_string(kind) + " (" + std::to_string(g.hours_per_slot) + "-hour slots)");
            continue;
        }

        int day = day_from_name(words[0]);
        if (day < 0)
            return fail("'" + words[0] + "' is not a day (Sun, Mon, Tue, Wed, Thu, Fri, Sat)");
        if (words.size() < 3)
            return fail("expected: day start-end flags, e.g. \"Mon 08:00-18:00 record\"");
        std::string_view range = words[1];
        auto dash = range.find('-');
        int from = 0, to = 0;
        if (dash == std::string_view::npos || !parse_hour(range.substr(0, dash), from) ||
            !parse_hour(range.substr(dash + 1), to))
            return fail("'" + words[1] + "' is not a range of whole hours like 08:00-18:00");
        // Also refuses a range across midnight, such as 22:00-06:00; it has to be written as two
        // lines, one per day.
        if (from >= to)
            return fail("'" + words[1] + "' ends before it starts");
        if (from % g.hours_per_slot || to % g.hours_per_slot)
            return fail("'" + words[1] + "' does not fall on the " + std::to_string(g.hours_per_slot) +
                        "-hour slots of this recorder");

        scheduler_slot value;
        // Flags may be split by commas, blanks or both: "record, voice" arrives as "record," and
        // "voice", and the empty piece after the comma is skipped.
        for (std::size_t w = 2; w < words.size(); ++w) {
            std::string_view list = words[w];
            std::size_t p = 0;
            while (p <= list.size()) {
                std::size_t comma = list.find(',', p);
                if (comma == std::string_view::npos)
                    comma = list.size();
                std::string name = lower(list.substr(p, comma - p));
                p = comma + 1;
                if (name.empty())
                    continue;
                bool known = false;
                for (const auto& f : kFlags)
                    if (name == f.name) {
                        value.*f.field = 1;
                        known = true;
                    }
                if (!known)
                    return fail("'" + name + "' is not a flag (record, voice, motion, vibration, pir, reserved)");
            }
        }
        if (is_free(value))
            return fail("no flags given");
        if (value.pir && !no_pir_model.empty())
            return fail("this recorder (" + no_pir_model + ") offers no PIR trigger");

        // With 3-hour slots, 8 to a day, "Mon 09:00-18:00" sets s = 3 to 5, which are slots 11 to
        // 13 of the week.
        for (int s = from / g.hours_per_slot; s < to / g.hours_per_slot; ++s) {
            std::size_t slot = std::size_t(day * g.slots_per_day + s);
            // Line numbers start at 1, so 0 means not yet set. A second line on the same slot is
            // refused even when its flags are the same.
            if (owner[slot])
                return fail("overlaps line " + std::to_string(owner[slot]) + " at " + kDays[std::size_t(day)] + " " +
                            hour_text(s * g.hours_per_slot));
            owner[slot] = line_number;
            model->slots[slot] = value;
        }
    }
    return {std::move(model), {}};
}

}  // namespace hvx::setup::cli
