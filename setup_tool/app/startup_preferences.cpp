#include "setup_tool/app/startup_preferences.h"

#include "setup_tool/link/model_registry.h"

#include <optional>

namespace hvx::setup {
namespace {

struct stored_values {
    std::optional<std::u16string> language;  // only a non-empty text that fits the buffer
    std::optional<int> mode;                  // only Express or Custom
};

stored_values read_hive(platform::PreferenceStore& store, platform::Hive hive) {
    stored_values values;
    auto key = store.open(hive, kPreferencesKey, platform::KeyAccess::Query);
    if (!key)
        return values;
    // A text longer than the buffer is unreadable, as it would be for the system call.
    if (auto text = platform::as_utf16_string(key->query(kLanguageValue), kLanguageMaxChars + 1);
        text && !text->empty() && text->size() <= kLanguageMaxChars)
        values.language = *text;
    if (auto mode = platform::as_dword(key->query(kSettingsModeValue));
        mode && *mode <= std::uint32_t(SETTINGS_MODE_CUSTOM))
        values.mode = int(*mode);
    return values;
}

}  // namespace

startup_preferences read_startup_preferences(platform::PreferenceStore& store) {
    const stored_values user = read_hive(store, platform::Hive::HKEY_CURRENT_USER);
    const stored_values machine = read_hive(store, platform::Hive::HKEY_LOCAL_MACHINE);
    startup_preferences prefs;
    if (auto language = user.language ? user.language : machine.language)
        prefs.language = platform::utf16_to_utf8(*language);
    prefs.settings_mode = user.mode.value_or(machine.mode.value_or(SETTINGS_MODE_EXPRESS));
    return prefs;
}

}  // namespace hvx::setup
