#pragma once
// The two preferences the setup tool starts with. Each is read from the
// user's hive first, then from the machine hive: a user without
// administrator rights cannot write the machine's key, so the option page
// saves into the user's own (as Windows keeps per-user copies of machine
// values for programs without those rights).

#include "platform/preference_store.h"

#include <cstdint>
#include <string>

namespace hvx::setup {

inline constexpr const char* kPreferencesKey = "SOFTWARE\\Halvex\\HVXCamSetupTool";
inline constexpr const char* kLanguageValue = "CurrentLanguage";
inline constexpr const char* kSettingsModeValue = "CurrentSettingsMode";
inline constexpr std::size_t kLanguageMaxChars = 256;

// Where the option page writes: the user's hive.
inline constexpr platform::Hive kSavedPreferencesHive = platform::Hive::HKEY_CURRENT_USER;

struct startup_preferences {
    std::string language = "en_US";  // UTF-8
    int settings_mode = 0;           // 0 Express, 1 Custom
};

// Per value: the user's when it is there and usable, else the machine's,
// else the default.
startup_preferences read_startup_preferences(platform::PreferenceStore& store);

}  // namespace hvx::setup
