#pragma once
// The two preferences the setup tool starts with, read from the machine hive.

#include "platform/preference_store.h"

#include <cstdint>
#include <string>

namespace hvx::setup {

inline constexpr const char* kPreferencesKey = "SOFTWARE\\Halvex\\HVXCamSetupTool";
inline constexpr const char* kLanguageValue = "CurrentLanguage";
inline constexpr const char* kSettingsModeValue = "CurrentSettingsMode";
inline constexpr std::size_t kLanguageMaxChars = 256;

struct startup_preferences {
    std::string language = "en_US";  // UTF-8
    int settings_mode = 0;           // 0 Express, 1 Custom
};

startup_preferences read_startup_preferences(platform::PreferenceStore& store);

}  // namespace hvx::setup
