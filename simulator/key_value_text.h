#pragma once
// The "key=value" line format shared by the simulator's description and state
// files: '#' comments and blank lines are skipped, keys are trimmed, values
// keep their blanks (INQUIRY and model texts are blank-sensitive); carriage
// returns at a line's end belong to the line end and are dropped, so a value
// never ends in one and a file read and written again stays the same.

#include <optional>
#include <string>
#include <vector>

namespace hvx::sim {

struct KeyValueLine {
    int number = 0;
    std::string key;
    std::string value;
};

struct KeyValueError {
    int line = 0;
    std::string message;
};

// Fills `out` with every key=value line, or reports the first malformed one.
std::optional<KeyValueError> parse_key_value_lines(const std::string& text, std::vector<KeyValueLine>& out);

std::string trim(const std::string& s);

}  // namespace hvx::sim
