#pragma once
// The simulator's reader of device-traffic recordings (JSON Lines, one flat
// object a line; docs/recordings.md), written from the format's description:
// it shares no code with the programs' recorder. Recordings come from
// outside (a user's device, sent to support), so every line is checked.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hvx::sim::replay {

inline constexpr int kFormatVersion = 1;
inline constexpr const char* kFormatName = "hvx-device-traffic";

struct Value {
    enum class Kind { Text, Number, Flag, Null, List } kind = Kind::Null;
    std::string text;
    long long number = 0;
    bool flag = false;
    std::vector<Value> items;
};

struct Record {
    int line = 0;  // 1-based line of the recording
    std::string op;
    std::map<std::string, Value> fields;

    const std::string* text(const std::string& key) const;
    std::optional<long long> number(const std::string& key) const;
    std::optional<bool> flag(const std::string& key) const;
};

struct Recording {
    bool data = false;  // sector bytes kept, not only digests
    std::vector<Record> records;  // the lines after the header
};

struct ReadError {
    int line = 0;
    std::string message;
};

// One line as a record; the reason when it is not a flat JSON object with a
// text "op" (values: text, integer, true, false, null, lists of these).
std::optional<std::string> parse_record(std::string_view line, Record& out);
// A whole recording: the header first, then every line. Blank lines are
// skipped; a header of another format or of a later version is refused.
std::optional<ReadError> read_recording(std::string_view text, Recording& out);

// Hex text to bytes; nothing when it is not an even count of hex digits.
std::optional<std::vector<std::uint8_t>> bytes_of_hex(const std::string& hex);
// The format's digest of `bytes` ("fnv1a64:" and 16 hex digits).
std::string digest(const std::vector<std::uint8_t>& bytes);

}  // namespace hvx::sim::replay
