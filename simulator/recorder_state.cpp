/*
 * Creates, edits, parses and stores the state of a virtual recorder. load_state reads the file and
 * hands it to parse_state, which starts from factory_state for the named model and feeds the lines
 * through set_state_value, so a file obeys the same limits as a single edit. save_state goes the
 * other way through to_text. A key added to to_text needs a branch in set_state_value, or saved
 * files will no longer load. Failures travel as text, with an empty string for success, and
 * parse_state adds the line number.
 */
#include "simulator/recorder_state.h"

#include "simulator/atomic_file.h"
#include "simulator/key_value_text.h"
#include "simulator/value_text.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace hvx::sim {

namespace {

std::string check_text_field(const std::string& name, const std::string& value) {
    if (value.size() > kTextFieldBytes)
        return name + " is at most 15 bytes (the info page field)";
    // The explicit length 3 brings the zero byte into the set, where a plain C string would end. A
    // line break would split the value over two lines of the state file, and a zero byte would end
    // the identifier early on the info page.
    if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        return name + " cannot hold line breaks or zero bytes";
    return {};
}

// Copies after both checks have passed, so a bad value leaves the array as it was. N is 48 for the
// settings and for a chunk.
template <std::size_t N>
std::string set_bytes(std::array<std::uint8_t, N>& out, const std::string& name, const std::string& value) {
    auto bytes = parse_hex(value);
    if (!bytes)
        return name + " must be hex byte pairs";
    if (bytes->size() != N)
        return name + " needs " + std::to_string(N) + " bytes, got " + std::to_string(bytes->size());
    std::copy(bytes->begin(), bytes->end(), out.begin());
    return {};
}

template <std::size_t N>
std::string hex_of(const std::array<std::uint8_t, N>& bytes) {
    return to_hex(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace

// The name is cut first so that the look-ups see the name that is stored. R45 has kind 3 and gets
// chunks starting 03 00, 03 01 and 03 02; R42 has kind 2 and gets one starting 02 00.
RecorderState factory_state(const std::string& model) {
    RecorderState s;
    s.model = model.substr(0, kTextFieldBytes);
    s.firmware = kFactoryFirmware;
    s.clock = kFactoryClock;
    s.settings = factory_settings(s.model);
    int kind = schedule_kind_of(s.model);
    int chunks = chunk_count_of_kind(kind);
    for (int i = 0; i < chunks; ++i) {
        s.chunks[std::size_t(i)][0] = std::uint8_t(kind);
        s.chunks[std::size_t(i)][1] = std::uint8_t(i);
    }
    // A model without a schedule still answers for one chunk, filled with zeros. This keeps the
    // count within the 1 to 3 that set_state_value accepts when a saved state is read back.
    s.schedule_chunks = std::max(1, chunks);
    return s;
}

// Fields are assigned after their check, so a refused value leaves the state unchanged.
std::string set_state_value(RecorderState& s, const std::string& key, const std::string& value) {
    if (key == "model") {
        if (auto err = check_text_field("model", value); !err.empty())
            return err;
        // Changes the name alone; settings and chunks stay those of the earlier model. parse_state
        // gets matching defaults by calling factory_state first.
        s.model = value;
    } else if (key == "firmware") {
        if (auto err = check_text_field("firmware", value); !err.empty())
            return err;
        s.firmware = value;
    } else if (key == "firmware_length") {
        if (value.empty()) {
            s.firmware_length.reset();
            return {};
        }
        auto n = parse_integer(value, 0, 255);
        if (!n)
            return "firmware_length must be 0 to 255 (or empty for the text's length)";
        s.firmware_length = std::uint8_t(*n);
    } else if (key == "clock") {
        auto c = value == "now" ? std::nullopt : parse_clock(value);
        if (!c)
            return "clock must be seconds since 1970 (0 to 4294967295) or a UTC date YYYY-MM-DD HH:MM:SS";
        s.clock = *c;
    } else if (key == "zone_offset") {
        auto z = parse_zone(value);
        if (!z)
            return "zone_offset must be signed seconds or +HH:MM / -HH:MM";
        s.zone_offset = *z;
    } else if (key == "daylight") {
        auto d = parse_integer(value, INT32_MIN, INT32_MAX);
        if (!d)
            return "daylight must be a whole number";
        s.daylight = std::int32_t(*d);
    } else if (key == "schedule_chunks") {
        auto n = parse_integer(value, 1, kMaxChunks);
        if (!n)
            return "schedule_chunks must be 1 to 3";
        s.schedule_chunks = int(*n);
    } else if (key == "settings") {
        return set_bytes(s.settings, "settings", value);
    } else if (key.size() == 6 && key.starts_with("chunk") && key[5] >= '0' && key[5] < '0' + kMaxChunks) {
        return set_bytes(s.chunks[std::size_t(key[5] - '0')], key, value);
    } else {
        return "unknown key '" + key + "'";
    }
    return {};
}

std::string RecorderState::to_text() const {
    std::ostringstream out;
    out << "# virtual recorder state; rewritten on every MODE SELECT\n"
        << "# clock " << format_utc(clock) << " UTC, recorder local time "
        << format_utc(std::int64_t(clock) + zone_offset) << " (" << format_zone(zone_offset) << ")\n"
        << "model=" << model << "\n"
        << "firmware=" << firmware << "\n";
    // Left out when not set, because its absence is what makes info_page send the text's own
    // length.
    if (firmware_length)
        out << "firmware_length=" << int(*firmware_length) << "\n";
    out << "clock=" << clock << "\n"
        << "zone_offset=" << zone_offset << "\n"
        << "daylight=" << daylight << "\n"
        << "schedule_chunks=" << schedule_chunks << "\n"
        << "settings=" << hex_of(settings) << "\n";
    // Chunks beyond schedule_chunks are written too, so their bytes survive a save and reappear if
    // the count is raised.
    for (std::size_t i = 0; i < chunks.size(); ++i)
        out << "chunk" << i << "=" << hex_of(chunks[i]) << "\n";
    return out.str();
}

std::optional<StateError> parse_state(const std::string& text, RecorderState& out) {
    std::vector<KeyValueLine> lines;
    if (auto bad = parse_key_value_lines(text, lines))
        return StateError{bad->line, bad->message};
    std::set<std::string> seen;
    for (const auto& l : lines)
        if (!seen.insert(l.key).second)
            return StateError{l.number, "'" + l.key + "' is given twice"};
    // The model line may stand anywhere in the text, so it is looked up before the others are
    // applied: they overwrite factory values that depend on it.
    const KeyValueLine* model = nullptr;
    for (const auto& l : lines)
        if (l.key == "model")
            model = &l;
    if (!model)
        return StateError{0, "no model= line"};
    if (auto err = check_text_field("model", model->value); !err.empty())
        return StateError{model->number, err};
    RecorderState s = factory_state(model->value);
    for (const auto& l : lines)
        if (auto err = set_state_value(s, l.key, l.value); !err.empty())
            return StateError{l.number, err};
    // Assigned last so that an error leaves the caller's state as it was.
    out = s;
    return std::nullopt;
}

std::optional<RecorderState> load_state(const std::filesystem::path& file, std::string* error) {
    if (error)
        error->clear();
    std::error_code ec;
    // With an error code, a failed look-up returns false instead of throwing, and so counts as a
    // missing file.
    if (!std::filesystem::exists(file, ec))
        return std::nullopt;
    auto text = read_text_file(file, error);
    if (!text)
        return std::nullopt;
    RecorderState s;
    if (auto bad = parse_state(*text, s)) {
        if (error)
            *error = located_error(file, bad->line, bad->message);
        return std::nullopt;
    }
    return s;
}

std::string save_state(const std::filesystem::path& file, const RecorderState& state) {
    return write_atomically(file, state.to_text());
}

}  // namespace hvx::sim
