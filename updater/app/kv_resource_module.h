#pragma once
// The resources carried by the program file: typed binary entries (type,
// numeric or text name, language) and string tables per language. The
// program's own module is built from the generated table; tests build their
// own modules, or add entries to a copy.

#include "updater/app/kv_base.h"
#include "updater/app/kv_resource_table.h"

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace hvx::updater {

inline constexpr unsigned kLanguageInvariant = 0x7F;
inline constexpr const char* kInfoResourceType = "QRNXRESINFOTYPE";
inline constexpr const char* kRecoveryResourceType = "QRNXRECVRESTYPE";
inline constexpr const char* kFirmwareResourceType = "QRNXFWRESTYPE";

class ResourceModule {
public:
    ResourceModule() = default;
    explicit ResourceModule(const ResourceTable& table);
    ResourceModule(const ResourceModule& other);
    ResourceModule& operator=(const ResourceModule&) = delete;

    // The resources compiled into KvUpdaterApp.
    static const ResourceModule& Program();

    std::optional<ResourceBytes> Find(std::string_view type, std::uint32_t id, unsigned language) const;
    std::optional<ResourceBytes> FindNamed(std::string_view type, std::string_view name, unsigned language) const;
    // The string `id` of exactly `language`, or null.
    const std::string* FindString(unsigned language, unsigned id) const;
    std::vector<unsigned> StringLanguages() const;

    void Add(std::string type, std::uint32_t id, unsigned language, std::vector<std::uint8_t> bytes);
    void Remove(std::string_view type, std::uint32_t id, unsigned language);
    void AddString(unsigned language, unsigned id, std::string text);
    void RemoveString(unsigned language, unsigned id);

private:
    using Key = std::tuple<std::string, std::uint32_t, std::string, unsigned>;
    std::map<Key, ResourceBytes> entries_;
    std::map<std::pair<unsigned, unsigned>, std::string> strings_;
    std::list<std::vector<std::uint8_t>> owned_;
};

// Reads a little-endian UTF-16 text up to its terminator (or the end of the
// bytes) and returns it as UTF-8.
std::string DecodeUtf16Text(ResourceBytes bytes);

}  // namespace hvx::updater
