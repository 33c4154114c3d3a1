/*
 * Checks the two steps that give the program its language and settings mode at start-up: reading
 * the stored preferences and loading the matching translation catalog. The preference tests write
 * real keys into file-backed stores under temporary folders, then compare what
 * read_startup_preferences returns with the user value, the machine value or the default. The
 * catalog tests run setup_language on a fresh wxLocale while a log target collects the messages,
 * since problems there show up as log records and not as a return value.
 */
#include "platform/linux/linux_preference_store.h"
#include "setup_tool/app/language_setup.h"
#include "setup_tool/app/startup_preferences.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>
#include <optional>
#include <wx/log.h>

namespace hvx::setup {
namespace {

using platform::FilePreferenceStore;
using platform::Hive;
using platform::KeyAccess;

class StartupPreferences : public ::testing::Test {
protected:
    // Creates and opens the machine key on first use and keeps it open for later calls. A test
    // that never calls this therefore runs against a store with no key at all.
    platform::PreferenceKey& key() {
        if (!key_) {
            store.create(Hive::HKEY_LOCAL_MACHINE, kPreferencesKey);
            key_ = store.open(Hive::HKEY_LOCAL_MACHINE, kPreferencesKey, KeyAccess::Set);
        }
        return *key_;
    }
    // Declaration order matters: the store's paths come from root, so root must be built first.
    // Destruction runs in reverse, closing the key and the store before the folder goes.
    testing::temp_folder root;
    FilePreferenceStore store{root.path() / "m", root.path() / "u"};
    std::unique_ptr<platform::PreferenceKey> key_;
};

TEST_F(StartupPreferences, NoKeyMeansEnglishAndExpress) {
    auto prefs = read_startup_preferences(store);
    EXPECT_EQ(prefs.language, "en_US");
    EXPECT_EQ(prefs.settings_mode, 0);
}

TEST_F(StartupPreferences, StoredValuesAreUsed) {
    // Without a terminator the reader has to take the length from the size of the value, not from
    // a closing zero.
    key().set(kLanguageValue, platform::make_utf16_string(u"fr_FR", false));  // no terminator
    key().set(kSettingsModeValue, platform::make_dword(1));
    auto prefs = read_startup_preferences(store);
    EXPECT_EQ(prefs.language, "fr_FR");
    EXPECT_EQ(prefs.settings_mode, 1);
}

// Each value from the user's key when it is there and usable, else from
// the machine's: the option page saves into the user's key.
TEST_F(StartupPreferences, UsersValuesComeBeforeTheMachines) {
    struct hive_values {
        const char16_t* language;  // null: no such value
        int mode;                  // -1: no such value
    };
    struct layered_case {
        const char* name;
        std::optional<hive_values> machine, user;  // nullopt: no key
        const char* language;
        int mode;
    };
    // Language and mode fall back separately: in "user language only" de_DE comes from the user
    // while mode 1 still comes from the machine. In "unusable user values" the empty language and
    // mode 7 are both passed over, giving the machine's fr_FR and 1.
    const layered_case cases[] = {
        {"machine only", hive_values{u"fr_FR", 1}, std::nullopt, "fr_FR", 1},
        {"user only", std::nullopt, hive_values{u"de_DE", 1}, "de_DE", 1},
        {"user over machine", hive_values{u"fr_FR", 0}, hive_values{u"zh_TW", 1}, "zh_TW", 1},
        {"user key without values", hive_values{u"fr_FR", 1}, hive_values{nullptr, -1}, "fr_FR", 1},
        {"user language only", hive_values{u"fr_FR", 1}, hive_values{u"de_DE", -1}, "de_DE", 1},
        {"unusable user values", hive_values{u"fr_FR", 1}, hive_values{u"", 7}, "fr_FR", 1},
        {"neither", std::nullopt, std::nullopt, "en_US", 0},
    };
    for (const layered_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps the keys of one row from showing up in the next.
        testing::temp_folder folder;
        FilePreferenceStore layered{folder.path() / "m", folder.path() / "u"};
        for (auto [hive, values] : {std::pair{Hive::HKEY_LOCAL_MACHINE, c.machine}, {Hive::HKEY_CURRENT_USER, c.user}}) {
            // Leaves the key out entirely, which differs from the row whose user key exists but
            // holds no values.
            if (!values)
                continue;
            ASSERT_TRUE(layered.create(hive, kPreferencesKey));
            auto k = layered.open(hive, kPreferencesKey, KeyAccess::Set);
            if (values->language)
                k->set(kLanguageValue, platform::make_utf16_string(values->language, false));
            // The -1 marker must be stopped here; the cast would otherwise store it as 0xFFFFFFFF.
            if (values->mode >= 0)
                k->set(kSettingsModeValue, platform::make_dword(std::uint32_t(values->mode)));
        }
        const auto prefs = read_startup_preferences(layered);
        EXPECT_EQ(prefs.language, c.language);
        EXPECT_EQ(prefs.settings_mode, c.mode);
    }
}

TEST_F(StartupPreferences, UnusableValuesFallBackToDefaults) {
    struct bad_case {
        platform::PreferenceValue language;
        platform::PreferenceValue mode;
        int expected_mode;
    };
    // In turn: an empty language with an out-of-range mode, values whose types are swapped, and a
    // 300-character language with a mode that would be -1 if read as a signed 32-bit number.
    const bad_case cases[] = {
        {platform::make_utf16_string(u"", true), platform::make_dword(7), 0},
        {platform::make_dword(5), platform::make_utf16_string(u"1", true), 0},
        {platform::make_utf16_string(std::u16string(300, u'x'), false), platform::make_dword(0xFFFFFFFF), 0},
    };
    for (const auto& c : cases) {
        // Each case overwrites both values of the same machine key. No user key exists, so a
        // rejected value can only end in the default.
        key().set(kLanguageValue, c.language);
        key().set(kSettingsModeValue, c.mode);
        auto prefs = read_startup_preferences(store);
        EXPECT_EQ(prefs.language, "en_US");
        EXPECT_EQ(prefs.settings_mode, c.expected_mode);
    }
}

// Collects what start-up logs instead of showing it.
class log_capture : public wxLog {
public:
    // Becomes the active log target for its own lifetime and puts the previous one back at the
    // end. The tests declare it before the locale, so it is still active while the locale is
    // destroyed.
    log_capture() { previous_ = wxLog::SetActiveTarget(this); }
    ~log_capture() override { wxLog::SetActiveTarget(previous_); }
    std::vector<std::pair<wxLogLevel, wxString>> records;

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override { records.emplace_back(level, text); }
    // Takes the record before the base class formats it, so the tests can compare the bare message
    // text and its level.
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo&) override {
        records.emplace_back(level, text);
    }

private:
    wxLog* previous_;
};

TEST(LanguageSetup, CatalogOfTheStoredLanguageIsLoaded) {
    log_capture log;
    wxLocale locale;
    setup_language(locale, "de_DE", HVX_TEST_LANG_DIR);
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(log.records.empty()) << log.records.front().second;
    EXPECT_EQ(wxGetTranslation("DVR Disconnected"), "DVR getrennt");
}

TEST(LanguageSetup, MissingCatalogIsOneErrorNamingTheLocale) {
    log_capture log;
    wxLocale locale;
    setup_language(locale, "fr_FR", "/nonexistent/lang");
    // Stops the test here if nothing was logged, since the next lines index the first record.
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].first, wxLOG_Error);
    EXPECT_EQ(log.records[0].second, "Couldn't find/load the catalog for locale 'fr_FR'.");
    // With no catalog loaded, the lookup returns the source text unchanged.
    EXPECT_EQ(wxGetTranslation("DVR Disconnected"), "DVR Disconnected");
}

TEST(LanguageSetup, UnknownLanguageIsOneWarning) {
    log_capture log;
    wxLocale locale;
    setup_language(locale, "Klingon", HVX_TEST_LANG_DIR);
    // Exactly one record also means that no catalog error follows the warning.
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].first, wxLOG_Warning);
    EXPECT_EQ(log.records[0].second, "This language is not supported by the system.");
}

}  // namespace
}  // namespace hvx::setup
