#pragma once
// What a kvdevice command found, printed as "key: value" lines or as one
// JSON object. Values keep their insertion order; nested lists hold objects.

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace hvx::kvdevice {

class Report {
public:
    void Text(const std::string& key, const std::string& value) { items_.push_back({key, value}); }
    void Number(const std::string& key, std::int64_t value) { items_.push_back({key, value}); }
    void Flag(const std::string& key, bool value) { items_.push_back({key, value}); }
    // Appends an object to the list `key` and returns it.
    Report& Add(const std::string& key);

    void PrintText(std::ostream& out, int indent = 0) const;
    void PrintJson(std::ostream& out) const;

private:
    using List = std::vector<Report>;
    using Value = std::variant<std::string, std::int64_t, bool, List>;
    std::vector<std::pair<std::string, Value>> items_;
};

std::string JsonQuote(const std::string& text);

}  // namespace hvx::kvdevice
