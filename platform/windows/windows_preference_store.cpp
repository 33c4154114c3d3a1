#include "platform/windows/windows_preference_store.h"

#include "platform/windows/windows_text.h"

namespace hvx::platform::windows {
namespace {
// <windows.h> defines HKEY_LOCAL_MACHINE and REG_DWORD as macros, which
// would replace the enumerators of the same names: the one use of a named
// enumerator comes before the system header.
bool machine_hive(Hive hive) { return hive == Hive::HKEY_LOCAL_MACHINE; }
}  // namespace
}  // namespace hvx::platform::windows

#include <windows.h>

namespace hvx::platform::windows {

namespace {

HKEY root_of(Hive hive) { return machine_hive(hive) ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// Paths use backslashes, as the registry does; a forward slash is a legal
// character in a registry key name, so it is left alone.
std::wstring key_path(const std::string& path) {
    std::wstring wide = widen(path);
    while (!wide.empty() && wide.front() == L'\\')
        wide.erase(wide.begin());
    return wide;
}

bool known_type(DWORD type) { return type == REG_SZ || type == REG_BINARY || type == REG_DWORD; }

class RegistryKey : public PreferenceKey {
public:
    RegistryKey(HKEY key, bool writable) : key_(key), writable_(writable) {}
    ~RegistryKey() override { ::RegCloseKey(key_); }

    std::optional<PreferenceValue> query(const std::string& name) const override {
        const std::wstring value_name = widen(name);
        std::vector<std::uint8_t> data(256);
        for (;;) {
            DWORD type = 0;
            DWORD size = DWORD(data.size());
            LONG rc = ::RegQueryValueExW(key_, value_name.c_str(), nullptr, &type, data.data(), &size);
            if (rc == ERROR_MORE_DATA) {
                data.resize(size);  // the value grew between the calls, or did not fit
                continue;
            }
            if (rc != ERROR_SUCCESS || !known_type(type))
                return std::nullopt;
            data.resize(size);
            PreferenceValue value;
            value.type = ValueType(type);
            value.data = std::move(data);
            return value;
        }
    }

    bool set(const std::string& name, const PreferenceValue& value) override {
        if (!writable_ || !known_type(DWORD(value.type)))
            return false;
        if (value.type == ValueType(REG_DWORD) && value.data.size() != sizeof(DWORD))
            return false;
        const std::wstring value_name = widen(name);
        return ::RegSetValueExW(key_, value_name.c_str(), 0, DWORD(value.type), value.data.data(),
                                DWORD(value.data.size())) == ERROR_SUCCESS;
    }

private:
    HKEY key_;
    bool writable_;
};

}  // namespace

std::unique_ptr<PreferenceKey> RegistryPreferenceStore::open(Hive hive, const std::string& path, KeyAccess access) {
    const bool writable = access == KeyAccess::Set;
    const REGSAM rights = writable ? KEY_QUERY_VALUE | KEY_SET_VALUE : KEY_QUERY_VALUE;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root_of(hive), key_path(path).c_str(), 0, rights, &key) != ERROR_SUCCESS)
        return nullptr;
    return std::make_unique<RegistryKey>(key, writable);
}

bool RegistryPreferenceStore::create(Hive hive, const std::string& path) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(root_of(hive), key_path(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_QUERY_VALUE,
                          nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

}  // namespace hvx::platform::windows
