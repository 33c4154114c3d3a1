// Language names and mode names are catalog keys, marked for extraction and
// translated where the page shows them.

#include "setup_tool/pages/app_pageOptionLanguages.h"

#include "setup_tool/app/startup_preferences.h"

#include <memory>

#ifndef wxTRANSLATE
// Fallback for when no included header defines the marker: the literal passes through unchanged
// and stays usable as a catalog key.
#define wxTRANSLATE(text) text
#endif

namespace hvx::setup {
namespace {

// The row order is tied to kEnglishLanguageIndex: a row inserted before "en_US" means raising that
// constant too.
constexpr option_language kLanguages[] = {
    {"zh_CN", wxTRANSLATE("Chinese Simplified")},
    {"zh_TW", wxTRANSLATE("Chinese Traditional")},
    {"en_US", wxTRANSLATE("English")},
    {"fr_FR", wxTRANSLATE("French")},
    {"de_DE", wxTRANSLATE("German")},
};

// The position is the number that gets stored, so reordering would change the meaning of saved
// preferences.
constexpr const char* kSettingsModes[] = {wxTRANSLATE("Express Mode"), wxTRANSLATE("Custom Mode")};

}  // namespace

std::span<const option_language> option_languages() { return kLanguages; }

std::span<const char* const> settings_mode_names() { return kSettingsModes; }

// The whole code must match: "de_DE" gives 4, while "de_AT" or an empty name gives 2.
int remembered_language_index(std::string_view canonical_name) {
    for (std::size_t i = 0; i < std::size(kLanguages); ++i)
        if (canonical_name == kLanguages[i].code)
            return int(i);
    return kEnglishLanguageIndex;
}

bool save_option_preferences(platform::PreferenceStore& store, int language_index, int settings_mode) {
    // Checked before the store is touched, so a bad row creates no key.
    if (language_index < 0 || language_index >= int(std::size(kLanguages)))
        return false;
    // The user's own key, made on the first save: a fresh install has none.
    std::unique_ptr<platform::PreferenceKey> key =
        store.open(kSavedPreferencesHive, kPreferencesKey, platform::KeyAccess::Set);
    if (!key && store.create(kSavedPreferencesHive, kPreferencesKey))
        key = store.open(kSavedPreferencesHive, kPreferencesKey, platform::KeyAccess::Set);
    if (!key)
        return false;
    std::string_view code = kLanguages[language_index].code;
    // The codes are plain ASCII, so widening each char gives valid UTF-16.
    bool written = key->set(kLanguageValue,
                            platform::make_utf16_string(std::u16string(code.begin(), code.end()), false));
    // set() stands left of && so that the mode is written even when the language failed.
    written = key->set(kSettingsModeValue, platform::make_dword(std::uint32_t(settings_mode))) && written;
    return written;
}

}  // namespace hvx::setup
