// The registry preference store against the system's real registry: values
// keep their type and exact bytes, keys are never created implicitly, and a
// key opened for query refuses writes. Every key is made under a test key of
// its own, removed afterwards.

#include "platform/windows/windows_preference_store.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

using namespace hvx::platform;

namespace {

// Direct registry checks, defined at the end of the file: <windows.h> turns
// HKEY_CURRENT_USER and REG_DWORD into macros, which the enumerators above
// it must not meet.
struct RawValue {
    bool found = false;
    std::uint32_t type = 0;
    std::uint32_t size = 0;
};
RawValue raw_value(bool machine, const std::string& key, const std::string& name);
bool write_raw_expand_string(bool machine, const std::string& key, const std::string& name);
void delete_tree(bool machine, const std::string& key);
std::string unique_test_key();

class RegistryStore : public ::testing::Test {
protected:
    void SetUp() override { base = unique_test_key(); }
    void TearDown() override {
        delete_tree(false, base);
        delete_tree(true, base);
    }
    windows::RegistryPreferenceStore store;
    std::string base;
};

TEST_F(RegistryStore, ValuesKeepTheirTypeAndExactBytesInBothHives) {
    std::vector<std::uint8_t> long_binary(1000);
    for (std::size_t i = 0; i < long_binary.size(); ++i)
        long_binary[i] = std::uint8_t(i * 7);
    struct Case {
        const char* name;
        PreferenceValue value;
    } cases[] = {
        // The option page stores the language without a terminator.
        {"CurrentLanguage", make_utf16_string(u"de_DE", false)},
        {"WithTerminator", make_utf16_string(u"zh_TW", true)},
        {"CurrentSettingsMode", make_dword(1)},
        {"Big", make_dword(0xFEDCBA98u)},
        {"Binary", {ValueType::REG_BINARY, {0, 1, 0, 0xFF, 0}}},
        {"Empty", {ValueType::REG_BINARY, {}}},
        {"LongerThanTheFirstRead", {ValueType::REG_BINARY, long_binary}},
    };
    for (Hive hive : {Hive::HKEY_CURRENT_USER, Hive::HKEY_LOCAL_MACHINE}) {
        const bool machine = hive == Hive::HKEY_LOCAL_MACHINE;
        const std::string path = base + "\\HVXCamSetupTool";
        ASSERT_TRUE(store.create(hive, path));
        {
            auto key = store.open(hive, path, KeyAccess::Set);
            ASSERT_NE(key, nullptr);
            for (const auto& c : cases)
                EXPECT_TRUE(key->set(c.name, c.value)) << c.name;
        }
        // A fresh handle reads what the registry holds, not what a key remembers.
        auto key = store.open(hive, path, KeyAccess::Query);
        ASSERT_NE(key, nullptr);
        for (const auto& c : cases) {
            auto read = key->query(c.name);
            ASSERT_TRUE(read.has_value()) << c.name;
            EXPECT_EQ(read->type, c.value.type) << c.name;
            EXPECT_EQ(read->data, c.value.data) << c.name;
            RawValue raw = raw_value(machine, path, c.name);
            EXPECT_TRUE(raw.found) << c.name;
            EXPECT_EQ(raw.type, std::uint32_t(c.value.type)) << c.name;
            EXPECT_EQ(raw.size, c.value.data.size()) << c.name;
        }
        EXPECT_EQ(as_utf16_string(key->query("CurrentLanguage"), 256), u"de_DE");
        EXPECT_EQ(as_dword(key->query("CurrentSettingsMode")), 1u);
    }
}

TEST_F(RegistryStore, KeysAreNeverCreatedImplicitly) {
    const std::string path = base + "\\Missing\\Deeper";
    EXPECT_EQ(store.open(Hive::HKEY_CURRENT_USER, path, KeyAccess::Query), nullptr);
    EXPECT_EQ(store.open(Hive::HKEY_CURRENT_USER, path, KeyAccess::Set), nullptr);
    EXPECT_FALSE(raw_value(false, path, "").found);
    // create() makes the parents too.
    ASSERT_TRUE(store.create(Hive::HKEY_CURRENT_USER, path));
    EXPECT_NE(store.open(Hive::HKEY_CURRENT_USER, base + "\\Missing", KeyAccess::Query), nullptr);
    EXPECT_NE(store.open(Hive::HKEY_CURRENT_USER, path, KeyAccess::Set), nullptr);
}

TEST_F(RegistryStore, QueryKeysRefuseWritesAndOddValuesAreNotRead) {
    ASSERT_TRUE(store.create(Hive::HKEY_CURRENT_USER, base));
    ASSERT_TRUE(store.open(Hive::HKEY_CURRENT_USER, base, KeyAccess::Set)->set("Mode", make_dword(0)));
    auto reader = store.open(Hive::HKEY_CURRENT_USER, base, KeyAccess::Query);
    ASSERT_NE(reader, nullptr);
    EXPECT_FALSE(reader->set("Mode", make_dword(1)));
    EXPECT_EQ(as_dword(reader->query("Mode")), 0u);

    auto writer = store.open(Hive::HKEY_CURRENT_USER, base, KeyAccess::Set);
    // A DWORD of three bytes is not a DWORD: refused, nothing stored.
    EXPECT_FALSE(writer->set("Short", {ValueType::REG_DWORD, {1, 2, 3}}));
    EXPECT_FALSE(raw_value(false, base, "Short").found);
    EXPECT_FALSE(reader->query("Absent").has_value());
    // Types the store does not know are not handed out as another type.
    ASSERT_TRUE(write_raw_expand_string(false, base, "Expand"));
    EXPECT_FALSE(reader->query("Expand").has_value());
}

}  // namespace

#include <windows.h>

namespace {

HKEY root(bool machine) { return machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

RawValue raw_value(bool machine, const std::string& key, const std::string& name) {
    RawValue out;
    HKEY handle = nullptr;
    if (::RegOpenKeyExW(root(machine), wide(key).c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
        return out;
    DWORD type = 0, size = 0;
    if (name.empty()) {
        out.found = true;
    } else if (::RegQueryValueExW(handle, wide(name).c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        out = {true, type, size};
    }
    ::RegCloseKey(handle);
    return out;
}

bool write_raw_expand_string(bool machine, const std::string& key, const std::string& name) {
    HKEY handle = nullptr;
    if (::RegOpenKeyExW(root(machine), wide(key).c_str(), 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS)
        return false;
    const wchar_t text[] = L"%TEMP%";
    bool ok = ::RegSetValueExW(handle, wide(name).c_str(), 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(text),
                               sizeof text) == ERROR_SUCCESS;
    ::RegCloseKey(handle);
    return ok;
}

void delete_tree(bool machine, const std::string& key) { ::RegDeleteTreeW(root(machine), wide(key).c_str()); }

std::string unique_test_key() {
    return "SOFTWARE\\HVX Cam Tests\\" + std::to_string(::GetCurrentProcessId()) + "-" +
           std::to_string(::GetTickCount64());
}

}  // namespace
