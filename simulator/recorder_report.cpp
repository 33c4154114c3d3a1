/*
 * Builds the report on a recorder as one string and leaves the state unchanged. describe_state
 * first prints the decoded view: identity, clock, settings through describe_settings_byte and its
 * table of meanings, and schedule chunks through le32 and recording_slots. It then dumps the pages
 * as hex, taking them from page_bytes, so these rows match the page part of a MODE SENSE answer.
 * How many chunks appear follows schedule_chunks, not the model's schedule kind.
 */
#include "simulator/recorder_report.h"

#include "simulator/recorder_pages.h"
#include "simulator/value_text.h"

#include <cstdio>
#include <sstream>

namespace hvx::sim {

namespace {

// An entry's position in the table is the number of the settings byte it describes, so one
// inserted in the middle would rename those after it. The 22 entries cover bytes 0 to 21.
struct ByteMeaning {
    const char* name;
    const char* values;  // "value=text" pairs separated by ';'
};

// Meanings across all models; which bytes a model uses is the model's business.
const ByteMeaning kMeanings[] = {
    {"video quality", "4=high;2=medium;1=low"},
    {"resolution", "1=640x480;0=320x240;3=1280x720;2=640x360"},
    {"motion trigger", "3=high;2=medium;1=low;0=off"},
    {"timestamp", "1=on;0=off"},
    {"loop recording", "1=on;0=off"},
    {"frame rate", "1=high;0=low"},
    {"split file time", "1=10 min;2=15 min;3=20 min;4=30 min"},
    {"day/night mode", "0=day;1=night;2=automatic"},
    {"orientation", "1=normal;2=flipped"},
    {"automatic recording", "1=off;2=car stopped;3=car running;4=car stopped and running;5=schedule"},
    {"voice trigger", "4=high;3=medium;2=low;1=off"},
    {"microphone", "2=on;1=off"},
    {"vibration trigger", "4=high;3=medium;2=low;1=off"},
    {"vibration standby", "2=fast wake-up;1=power saving"},
    {"byte 14", "1=usual value"},
    {"LED", "2=on;1=off"},
    {"lighting", "1=50 Hz;2=60 Hz;3=outdoor"},
    {"external input", "3=normally closed;2=normally open;1=off"},
    {"external output", "3=normally closed;2=normally open;1=off"},
    {"alarm duration", "4=1 min;3=5 min;2=while recording;1=off"},
    {"byte 20", "2=usual value"},
    {"PIR trigger", "2=on;1=off"},
};

// Walks the pairs and returns the text behind the matching number. In "4=high;2=medium;1=low" the
// value 2 passes over "4=high" and yields "medium". The '=' is part of the key so that 1 cannot
// match a pair that starts with 10.
std::string value_text(const char* values, std::uint8_t value) {
    std::string all = values;
    std::string key = std::to_string(value) + "=";
    std::size_t at = 0;
    while (at < all.size()) {
        std::size_t end = all.find(';', at);
        if (end == std::string::npos)
            end = all.size();
        std::string pair = all.substr(at, end - at);
        if (pair.starts_with(key))
            return pair.substr(key.size());
        at = end + 1;
    }
    return "unknown value";
}

// Sixteen bytes go in a row, so a 48-byte page takes three. The first row gets no indent because
// the caller has already printed a label before it.
std::string hex_block(const std::vector<std::uint8_t>& bytes, const std::string& indent) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 16) {
        std::vector<std::uint8_t> row(bytes.begin() + long(i), bytes.begin() + long(std::min(bytes.size(), i + 16)));
        out += (i ? "\n" + indent : std::string()) + to_hex(row);
    }
    return out;
}

std::uint32_t le32(const ScheduleChunk& c, std::size_t at) {
    // Widening before the shift matters for the top byte: 0x80 or more shifted by 24 does not fit
    // a signed 32-bit int.
    return std::uint32_t(c[at]) | std::uint32_t(c[at + 1]) << 8 | std::uint32_t(c[at + 2]) << 16 |
           std::uint32_t(c[at + 3]) << 24;
}

// Bytes 6 to 47 hold 14 groups of three bytes, each a 24-bit number, low byte first, with four
// 6-bit slots whose lowest bit is counted. That makes 56 slots: a week in 3-hour steps, or a third
// of a week in 1-hour steps. Group bytes 41 00 00 have bits 0 and 6 set and count as 2.
int recording_slots(const ScheduleChunk& c) {
    int n = 0;
    for (std::size_t g = 0; g < 14; ++g) {
        std::uint32_t group = c[6 + 3 * g] | c[7 + 3 * g] << 8 | c[8 + 3 * g] << 16;
        for (int k = 0; k < 4; ++k)
            n += (group >> (6 * k)) & 1;
    }
    return n;
}

}  // namespace

std::string describe_settings_byte(std::size_t index, std::uint8_t value) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x", value);
    if (index < std::size(kMeanings)) {
        const auto& m = kMeanings[index];
        std::string text = std::string(m.name) + " = " + std::to_string(value);
        // 0xFF is caught before the lookup, which would call it an unknown value.
        return text + " (" + (value == 0xFF ? std::string("not set") : value_text(m.values, value)) + ")";
    }
    return "settings byte " + std::to_string(index) + " = " + hex + (value == 0xFF ? " (not set)" : "");
}

std::string describe_state(const RecorderState& s) {
    const std::string indent(13, ' ');
    std::ostringstream out;
    int kind = schedule_kind_of(s.model);
    out << "model:       \"" << s.model << "\"";
    // Asked before kind is used, because an unknown model has kind 0 just like a known one without
    // a schedule.
    if (!is_known_model(s.model))
        out << " (unknown model)\n";
    else if (kind)
        out << " (schedule kind " << kind << ")\n";
    else
        out << " (no schedule)\n";
    out << "firmware:    \"" << s.firmware << "\"";
    if (s.firmware_length)
        out << " (length byte " << int(*s.firmware_length) << ")";
    out << "\n";
    // The local time is summed in 64 bits. In 32 unsigned bits, clock 0 with offset -3600 would
    // wrap round to a date in 2106.
    out << "clock:       " << s.clock << " = " << format_utc(s.clock) << " UTC\n"
        << "local time:  " << format_utc(std::int64_t(s.clock) + s.zone_offset) << " (zone offset " << s.zone_offset
        << " s, " << format_zone(s.zone_offset) << ")\n"
        << "daylight:    " << s.daylight << (s.daylight ? " (follows daylight saving)" : "") << "\n"
        << "settings:\n";
    for (std::size_t i = 0; i < s.settings.size(); ++i) {
        if (i >= std::size(kMeanings) && s.settings[i] == 0xFF)
            continue;  // the unused tail is listed only where it holds something
        char number[8];
        std::snprintf(number, sizeof number, "%2zu", i);
        out << "  " << number << "  " << describe_settings_byte(i, s.settings[i]) << "\n";
    }
    // A factory state serves at least one chunk, so a model without a schedule still shows chunk 0
    // here.
    out << "schedule:    " << s.schedule_chunks << " chunk" << (s.schedule_chunks > 1 ? "s" : "") << " served\n";
    for (int i = 0; i < s.schedule_chunks; ++i) {
        const auto& c = s.chunks[std::size_t(i)];
        out << "  chunk " << i << ": kind " << int(c[0]) << ", index " << int(c[1]) << ", week start " << le32(c, 2)
            << " (" << format_utc(le32(c, 2)) << " UTC), " << recording_slots(c) << " recording slots\n";
    }
    auto page_line = [&](const char* label, std::uint8_t code, std::uint8_t chunk) {
        out << label << hex_block(page_bytes(s, code, chunk), indent) << "\n";
    };
    page_line("page 0x27:   ", kInfoPage, 0);
    page_line("page 0x24:   ", kClockPage, 0);
    page_line("page 0x25:   ", kSettingsPage, 0);
    for (int i = 0; i < s.schedule_chunks; ++i) {
        std::string label = "page 0x28/" + std::to_string(i) + ": ";
        page_line(label.c_str(), kSchedulePage, std::uint8_t(i));
    }
    return out.str();
}

}  // namespace hvx::sim
