#pragma once
// Whether a translated string can stand in for its English original: the
// program fills texts with printf-style arguments in the English order, so a
// translation must carry the same conversions, in the same order, of the same
// form. Shared by kv_rcgen (which refuses a table that breaks the rule) and the
// tests over the real tables.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hvx::updater {

// The printf conversions of `text` in order, each as written ("%s", "%02x",
// "%-8.3ld"); "%%" is a literal percent sign and no conversion. A '%' that
// starts no valid conversion is kept as "%?" so that it cannot pass unseen.
inline std::vector<std::string> PlaceholderSequence(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        std::size_t k = i + 1;
        auto skip = [&](std::string_view set) {
            while (k < text.size() && set.find(text[k]) != std::string_view::npos)
                ++k;
        };
        skip("-+ #0");
        skip("0123456789*");
        if (k < text.size() && text[k] == '.') {
            ++k;
            skip("0123456789*");
        }
        skip("hlLqjzt");
        if (k < text.size() && std::string_view("diouxXeEfFgGaAcCsSpn").find(text[k]) != std::string_view::npos) {
            out.emplace_back(text.substr(i, k + 1 - i));
            i = k;
        } else {
            out.emplace_back("%?");
        }
    }
    return out;
}

inline std::string JoinPlaceholders(const std::vector<std::string>& sequence) {
    std::string out;
    for (const auto& p : sequence)
        out += (out.empty() ? "" : " ") + p;
    return out.empty() ? "(none)" : out;
}

// Why `translation` cannot replace `english`, or nothing when it can.
inline std::optional<std::string> PlaceholderMismatch(std::string_view english, std::string_view translation) {
    auto expected = PlaceholderSequence(english);
    auto found = PlaceholderSequence(translation);
    if (expected == found)
        return std::nullopt;
    return "placeholders " + JoinPlaceholders(found) + " differ from the English " + JoinPlaceholders(expected);
}

}  // namespace hvx::updater
