#pragma once
// The languages of the updater's string tables: which table serves a user
// language, and each language's name in its own script for the "Language"
// list of the advanced dialog.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace hvx::updater {

inline constexpr std::uint16_t kLangEnglish = 0x0009;
inline std::uint16_t PrimaryLanguage(std::uint16_t language) { return language & 0x3FF; }

struct UpdaterLanguage {
    std::uint16_t id;        // language of the string table
    const char* nativeName;  // UTF-8, as speakers of the language write it
};

// The nine string tables, English first.
std::span<const UpdaterLanguage> UpdaterLanguages();

// The name of `language` in its own script: the table language's name for
// any language of the same primary language (Chinese by script), else empty.
std::string NativeLanguageName(std::uint16_t language);

// The table language among `available` that serves `language`: the exact
// one, else the table of its primary language, else (Chinese) the table of
// its script, else another table of the same primary language; 0 for none.
std::uint16_t TableLanguageFor(std::uint16_t language, const std::vector<unsigned>& available);

}  // namespace hvx::updater
