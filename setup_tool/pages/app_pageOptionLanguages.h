#pragma once
// What the option page chooses and stores: the five user-interface languages
// in the order of its list, and the two preferences read at the next start.

#include "platform/preference_store.h"

#include <span>
#include <string_view>

namespace hvx::setup {

struct option_language {
    const char* code;  // what is stored, e.g. "de_DE"
    const char* name;  // catalog key of the shown name, e.g. "German"
};

// "zh_CN", "zh_TW", "en_US", "fr_FR", "de_DE", in the list's order.
std::span<const option_language> option_languages();

inline constexpr int kEnglishLanguageIndex = 2;

// The list row of the language in effect: the first row whose code is the
// locale's canonical name. A language outside the list (the language set-up
// failed or named something else) shows English, the language of the texts
// the window then carries.
int remembered_language_index(std::string_view canonical_name);

// Catalog keys of the settings modes, in the order of their list (0 Express, 1 Custom).
std::span<const char* const> settings_mode_names();

// Writes "CurrentLanguage" (the row's code, no terminator) and
// "CurrentSettingsMode" into the user's preferences key, created when
// missing (start-up reads the user's values before the machine's). False
// when either value could not be written.
bool save_option_preferences(platform::PreferenceStore& store, int language_index, int settings_mode);

}  // namespace hvx::setup
