/*
 * Exercises a registry-like store of typed values that lives in folders on disk, one root folder
 * per hive. A key has to be created before it can be opened, and the handle from opening then
 * reads or writes values according to the access asked for. Several tests go behind the store's
 * back through its key folder, to count files, plant a damaged value or take away write
 * permission. The last test needs no store and covers only the helpers that turn values into text
 * and numbers.
 */
#include "platform/file_preference_store.h"
#include "test_support/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace hvx::platform {
namespace {

namespace fs = std::filesystem;
constexpr const char* kKey = "SOFTWARE\\Halvex\\HVXCamSetupTool";

class PreferenceStoreTest : public ::testing::Test {
protected:
    testing::temp_folder root;
    // Built from root, so root must stay declared above it; the two hive folders are only named
    // here, not made.
    FilePreferenceStore store{root.path() / "HKLM", root.path() / "HKCU"};
};

TEST_F(PreferenceStoreTest, MissingKeyIsNeverCreatedByOpening) {
    EXPECT_EQ(store.open(Hive::HKEY_LOCAL_MACHINE, kKey, KeyAccess::Query), nullptr);
    EXPECT_EQ(store.open(Hive::HKEY_LOCAL_MACHINE, kKey, KeyAccess::Set), nullptr);
    // Neither opening for query nor for set may leave even the hive folder behind.
    EXPECT_FALSE(fs::exists(root.path() / "HKLM"));
}

TEST_F(PreferenceStoreTest, ValuesRoundTripWithTheirTypeAndExactBytes) {
    ASSERT_TRUE(store.create(Hive::HKEY_LOCAL_MACHINE, kKey));
    auto key = store.open(Hive::HKEY_LOCAL_MACHINE, kKey, KeyAccess::Set);
    ASSERT_NE(key, nullptr);
    // Stored without a terminator, as the option page writes it.
    ASSERT_TRUE(key->set("CurrentLanguage", make_utf16_string(u"de_DE", false)));
    ASSERT_TRUE(key->set("CurrentSettingsMode", make_dword(1)));

    auto reader = store.open(Hive::HKEY_LOCAL_MACHINE, kKey, KeyAccess::Query);
    ASSERT_NE(reader, nullptr);
    auto language = reader->query("currentlanguage");  // names are case-insensitive
    ASSERT_TRUE(language);
    EXPECT_EQ(language->type, ValueType::REG_SZ);
    // Two bytes per character, low byte first, and no closing zero pair: the five characters give
    // exactly 10 bytes.
    EXPECT_EQ(language->data, (std::vector<std::uint8_t>{'d', 0, 'e', 0, '_', 0, 'D', 0, 'E', 0}));
    EXPECT_EQ(as_utf16_string(language, 256), u"de_DE");
    EXPECT_EQ(as_dword(reader->query("CurrentSettingsMode")), 1u);
    EXPECT_FALSE(reader->query("Missing"));
    EXPECT_FALSE(reader->set("CurrentSettingsMode", make_dword(0))) << "opened for query only";
    EXPECT_FALSE(store.open(Hive::HKEY_CURRENT_USER, kKey, KeyAccess::Query)) << "hives are separate";
}

TEST_F(PreferenceStoreTest, WritesLeaveNoTemporaryFilesAndReplaceWholeValues) {
    ASSERT_TRUE(store.create(Hive::HKEY_CURRENT_USER, "A\\B"));
    // The key was created as "A\\B"; opening it in lower case must reach the same one.
    auto key = store.open(Hive::HKEY_CURRENT_USER, "a\\b", KeyAccess::Set);
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(key->set("Long", make_utf16_string(u"a much longer text value", true)));
    ASSERT_TRUE(key->set("Long", make_utf16_string(u"short", true)));
    EXPECT_EQ(as_utf16_string(key->query("Long"), 256), u"short");
    int files = 0;
    // A leftover temporary file would show up here as a wrong extension or as a second file.
    for (const auto& e : fs::directory_iterator(store.key_folder(Hive::HKEY_CURRENT_USER, "A\\B"))) {
        EXPECT_EQ(e.path().extension(), ".val") << e.path();
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(PreferenceStoreTest, MalformedPathsAndDamagedValues) {
    // An empty path or an empty component (doubled, trailing or leading backslash) is malformed.
    for (const char* bad : {"", "A\\\\B", "A\\", "\\A"})
        EXPECT_FALSE(store.create(Hive::HKEY_CURRENT_USER, bad)) << bad;
    // Dots and slashes are escaped: a key name cannot climb out of its hive.
    ASSERT_TRUE(store.create(Hive::HKEY_CURRENT_USER, "..\\x/y"));
    EXPECT_TRUE(fs::is_directory(store.key_folder(Hive::HKEY_CURRENT_USER, "..\\x/y")));
    // Only the backslash separates, so the path has two components, ".." and "x/y". Two steps up
    // from the key folder must therefore be the hive folder itself.
    EXPECT_EQ(store.key_folder(Hive::HKEY_CURRENT_USER, "..\\x/y").parent_path().parent_path(),
              root.path() / "HKCU");

    ASSERT_TRUE(store.create(Hive::HKEY_LOCAL_MACHINE, kKey));
    auto folder = store.key_folder(Hive::HKEY_LOCAL_MACHINE, kKey);
    // The file is planted under the lower-case name that the lookup of "CurrentSettingsMode"
    // resolves to. The temporary stream closes at the end of the statement, so the bytes are on
    // disk before the key is opened.
    std::ofstream(folder / "currentsettingsmode.val") << "ab";  // shorter than a type tag
    auto key = store.open(Hive::HKEY_LOCAL_MACHINE, kKey, KeyAccess::Query);
    EXPECT_FALSE(key->query("CurrentSettingsMode"));
}

TEST_F(PreferenceStoreTest, ReadOnlyKeyCannotBeOpenedForSetting) {
    ASSERT_TRUE(store.create(Hive::HKEY_LOCAL_MACHINE, kKey));
    auto folder = store.key_folder(Hive::HKEY_LOCAL_MACHINE, kKey);
    // Read and search rights remain, which is why the query open below still succeeds while the
    // set open fails. Both ways out of the test give the owner full rights back.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    // Root writes anywhere, and Windows ignores a folder's read-only attribute.
    if (std::ofstream(folder / "probe").is_open()) {
        fs::remove(folder / "probe");
        fs::permissions(folder, fs::perms::owner_all);
        GTEST_SKIP() << "this user can write the read-only folder";
    }
    EXPECT_EQ(store.open(Hive::HKEY_LOCAL_MACHINE, kKey, KeyAccess::Set), nullptr);
    EXPECT_NE(store.open(Hive::HKEY_LOCAL_MACHINE, kKey, KeyAccess::Query), nullptr);
    fs::permissions(folder, fs::perms::owner_all);
}

TEST(PreferenceValues, TextDecodingCopesWithOddAndOverlongData) {
    // Five bytes make two whole characters and a stray byte, which is dropped.
    PreferenceValue odd{ValueType::REG_SZ, {'e', 0, 'n', 0, 'x'}};
    EXPECT_EQ(as_utf16_string(odd, 256), u"en");
    // The limit counts characters: 3 of the 6 are kept and the rest is cut without an error.
    EXPECT_EQ(as_utf16_string(make_utf16_string(u"abcdef", true), 3), u"abc");
    EXPECT_FALSE(as_utf16_string(make_dword(3), 10)) << "wrong type";
    // Two bytes are too few for a 32-bit number, so the right type tag alone is not enough.
    EXPECT_FALSE(as_dword(PreferenceValue{ValueType::REG_DWORD, {1, 2}}));
    EXPECT_EQ(utf16_to_utf8(utf8_to_utf16("简体中文 Français")), "简体中文 Français");
}

}  // namespace
}  // namespace hvx::platform
