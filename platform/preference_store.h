#pragma once
// Typed preference store standing in for the system registry: two hives, keys
// addressed by backslash-separated paths, and typed values. Keys are never
// created implicitly; a key must exist before it can be opened.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hvx::platform {

enum class Hive { HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER };

enum class ValueType : std::uint32_t { REG_SZ = 1, REG_BINARY = 3, REG_DWORD = 4 };

enum class KeyAccess { Query, Set };

struct PreferenceValue {
    ValueType type = ValueType::REG_BINARY;
    std::vector<std::uint8_t> data;  // REG_SZ: the UTF-16LE bytes exactly as written
};

class PreferenceKey {
public:
    virtual ~PreferenceKey() = default;
    virtual std::optional<PreferenceValue> query(const std::string& name) const = 0;
    // Fails (false) on a key opened for query only or when the store cannot be written.
    virtual bool set(const std::string& name, const PreferenceValue& value) = 0;
};

class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    // Null when the key does not exist, or (for Set) is not writable.
    virtual std::unique_ptr<PreferenceKey> open(Hive hive, const std::string& path, KeyAccess access) = 0;
    // Creates the key and its parents; false when that is not possible.
    virtual bool create(Hive hive, const std::string& path) = 0;
};

// Typed helpers over raw values.
PreferenceValue make_dword(std::uint32_t v);
PreferenceValue make_utf16_string(const std::u16string& text, bool with_terminator);
std::optional<std::uint32_t> as_dword(const std::optional<PreferenceValue>& v);
// Reads REG_SZ text; stops at the first terminator when one is stored, and
// copes with a value written without one. At most max_chars characters.
std::optional<std::u16string> as_utf16_string(const std::optional<PreferenceValue>& v, std::size_t max_chars);

std::string utf16_to_utf8(const std::u16string& s);
std::u16string utf8_to_utf16(const std::string& s);

}  // namespace hvx::platform
