#include "simulator/key_value_text.h"

#include <sstream>

namespace hvx::sim {

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::optional<KeyValueError> parse_key_value_lines(const std::string& text, std::vector<KeyValueLine>& out) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Every carriage return before the line feed is line end (CR LF, or
        // CR CR LF after a second conversion). Were one left to the value, each
        // rewrite would lose another one.
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string t = trim(line);
        if (t.empty() || t[0] == '#')
            continue;
        auto eq = line.find('=');
        if (eq == std::string::npos)
            return KeyValueError{number, "expected key=value"};
        std::string key = trim(line.substr(0, eq));
        if (key.empty())
            return KeyValueError{number, "empty key"};
        out.push_back({number, key, line.substr(eq + 1)});
    }
    return std::nullopt;
}

}  // namespace hvx::sim
