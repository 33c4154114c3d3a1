// Preference values as they lie in the registry stand-in: the input is a
// value file (a four-byte type tag, then the data). It is read through the
// file store as the setup tool's language and settings mode; the text
// conversions on the way keep what they can represent.

#include "platform/file_preference_store.h"
#include "setup_tool/app/startup_preferences.h"
#include "test_support/fuzz_check.h"
#include "test_support/temp_folder.h"

#include <fstream>

using namespace hvx::platform;

namespace {

struct registry {
    hvx::testing::temp_folder dir;
    FilePreferenceStore store{dir.path() / "machine", dir.path() / "user"};
    std::filesystem::path key;

    registry() {
        HVX_FUZZ_CHECK(store.create(Hive::HKEY_LOCAL_MACHINE, hvx::setup::kPreferencesKey));
        key = store.key_folder(Hive::HKEY_LOCAL_MACHINE, hvx::setup::kPreferencesKey);
    }
};

void write_file(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static registry reg;
    // Both values read from the same bytes: the language as text, the mode as a number.
    write_file(reg.key / "currentlanguage.val", data, size);
    write_file(reg.key / "currentsettingsmode.val", data, size);
    const auto prefs = hvx::setup::read_startup_preferences(reg.store);
    HVX_FUZZ_CHECK(prefs.settings_mode == 0 || prefs.settings_mode == 1);
    HVX_FUZZ_CHECK(!prefs.language.empty());

    auto key = reg.store.open(Hive::HKEY_LOCAL_MACHINE, hvx::setup::kPreferencesKey, KeyAccess::Query);
    HVX_FUZZ_CHECK(key != nullptr);
    const auto value = key->query("CurrentLanguage");
    HVX_FUZZ_CHECK(value.has_value() == (size >= 4));
    if (!value)
        return 0;
    HVX_FUZZ_CHECK(value->data.size() == size - 4);

    if (auto number = as_dword(value))
        HVX_FUZZ_CHECK(make_dword(*number).data == value->data);
    if (auto text = as_utf16_string(value, 1000)) {
        HVX_FUZZ_CHECK(text->size() <= 1000 && text->find(u'\0') == std::u16string::npos);
        // UTF-8 made from any UTF-16 text converts back and forth unchanged.
        const std::string utf8 = utf16_to_utf8(*text);
        HVX_FUZZ_CHECK(utf16_to_utf8(utf8_to_utf16(utf8)) == utf8);
        // A value written from the text reads back as the same text.
        auto stored = make_utf16_string(*text, true);
        HVX_FUZZ_CHECK(as_utf16_string(stored, 1000) == text);
    }
    // Any bytes taken as UTF-8 and written out again are UTF-8 that converts
    // back and forth unchanged.
    const std::string utf8 = utf16_to_utf8(utf8_to_utf16(std::string(hvx::fuzz::as_text(data, size))));
    HVX_FUZZ_CHECK(utf16_to_utf8(utf8_to_utf16(utf8)) == utf8);
    return 0;
}
