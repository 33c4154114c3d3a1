#include "setup_tool/app/startup_preferences.h"

#include "setup_tool/link/model_registry.h"

namespace hvx::setup {

startup_preferences read_startup_preferences(platform::PreferenceStore& store) {
    startup_preferences prefs;
    std::u16string language;
    std::uint32_t mode = 0;
    if (auto key = store.open(platform::Hive::HKEY_LOCAL_MACHINE, kPreferencesKey, platform::KeyAccess::Query)) {
        // A text longer than the buffer is unreadable, as it would be for the system call.
        if (auto text = platform::as_utf16_string(key->query(kLanguageValue), kLanguageMaxChars + 1);
            text && text->size() <= kLanguageMaxChars)
            language = *text;
        mode = platform::as_dword(key->query(kSettingsModeValue)).value_or(0);
    }
    if (!language.empty())
        prefs.language = platform::utf16_to_utf8(language);
    prefs.settings_mode = normalise_settings_mode(mode);
    return prefs;
}

}  // namespace hvx::setup
