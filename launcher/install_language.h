#pragma once
// The languages the launcher offers, in list order, with the status text shown
// while the installer runs and the text appended to the installer command.

#include <array>
#include <string>
#include <string_view>

namespace hvx::launcher {

struct install_language {
    std::string_view choice;         // entry of the language box (UTF-8)
    std::string_view status_text;    // shown while the installer runs (UTF-8)
    std::string_view appended_text;  // appended to the open command; empty or " TRANSFORMS=..."
};

inline constexpr int LANGUAGE_COUNT = 5;
inline constexpr std::string_view ENGLISH_STATUS_TEXT = "Installation in progress...";

const std::array<install_language, LANGUAGE_COUNT>& install_languages();

// The language at a language-box index; English (no transform) for no
// selection or an index outside the list.
const install_language& language_for_selection(int index);

// The appended text as the installer argument it stands for: the text after
// its separating blank, or empty when nothing is appended.
std::string transform_argument(const install_language& language);

}  // namespace hvx::launcher
