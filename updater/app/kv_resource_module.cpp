/*
 * Stores binary resources and strings in two maps and answers exact-key lookups; falling back to
 * another language is left to the caller. Binary entries are views, whose bytes lie either in the
 * table the module was built from or in `owned_`. That member is a list because its elements stay
 * in place as it grows, which keeps the views valid.
 */
#include "updater/app/kv_resource_module.h"

#include <set>

namespace hvx::updater {

// Strings are copied, but binary entries go on pointing into the table's data, which must outlive
// the module. If a key occurs twice, the later entry wins.
ResourceModule::ResourceModule(const ResourceTable& table) {
    for (std::size_t i = 0; i < table.entry_count; ++i) {
        const auto& e = table.entries[i];
        entries_[{e.type, e.id, e.name ? e.name : "", e.language}] = ResourceBytes(e.data, e.size);
    }
    for (std::size_t i = 0; i < table.string_count; ++i) {
        const auto& s = table.strings[i];
        strings_[{s.language, s.id}] = s.text;
    }
}

// Copying the views alone would leave them pointing into the other module's storage. Each entry
// therefore gets its own bytes here, and the copy may outlive its source.
ResourceModule::ResourceModule(const ResourceModule& other) : strings_(other.strings_) {
    for (const auto& [key, bytes] : other.entries_) {
        owned_.emplace_back(bytes.begin(), bytes.end());
        entries_[key] = ResourceBytes(owned_.back());
    }
}

const ResourceModule& ResourceModule::Program() {
    // Built on the first call and shared from then on; it is const, so changes are made on a copy.
    static const ResourceModule module(hvx_updater_product_resources());
    return module;
}

std::optional<ResourceBytes> ResourceModule::Find(std::string_view type, std::uint32_t id, unsigned language) const {
    auto it = entries_.find({std::string(type), id, std::string(), language});
    if (it == entries_.end())
        return std::nullopt;
    return it->second;
}

std::optional<ResourceBytes> ResourceModule::FindNamed(std::string_view type, std::string_view name,
                                                       unsigned language) const {
    // Named entries are filed under id 0 and numbered ones under an empty name, so Find and
    // FindNamed never return each other's entries.
    auto it = entries_.find({std::string(type), 0, std::string(name), language});
    if (it == entries_.end())
        return std::nullopt;
    return it->second;
}

// The pointer holds until that string is removed or the module ends; adding other strings does not
// move it.
const std::string* ResourceModule::FindString(unsigned language, unsigned id) const {
    auto it = strings_.find({language, id});
    return it == strings_.end() ? nullptr : &it->second;
}

std::vector<unsigned> ResourceModule::StringLanguages() const {
    // The set removes repeats and yields the languages in ascending order.
    std::set<unsigned> languages;
    for (const auto& [key, text] : strings_)
        languages.insert(key.first);
    return {languages.begin(), languages.end()};
}

void ResourceModule::Add(std::string type, std::uint32_t id, unsigned language, std::vector<std::uint8_t> bytes) {
    // The bytes must reach their final place before the view is taken. When a key is replaced, the
    // old bytes stay in `owned_`, so views handed out earlier remain valid.
    owned_.push_back(std::move(bytes));
    entries_[{std::move(type), id, std::string(), language}] = ResourceBytes(owned_.back());
}

void ResourceModule::Remove(std::string_view type, std::uint32_t id, unsigned language) {
    // Drops only the lookup entry; bytes held in `owned_` are kept until the module ends.
    entries_.erase({std::string(type), id, std::string(), language});
}

void ResourceModule::AddString(unsigned language, unsigned id, std::string text) {
    strings_[{language, id}] = std::move(text);
}

void ResourceModule::RemoveString(unsigned language, unsigned id) { strings_.erase({language, id}); }

std::string DecodeUtf16Text(ResourceBytes bytes) {
    std::string out;
    // Takes whole 16-bit units only; an odd last byte is ignored.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t cp = bytes[i] | (bytes[i + 1] << 8);
        if (cp == 0)
            break;
        if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes.size()) {
            std::uint32_t low = bytes[i + 2] | (bytes[i + 3] << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The extra step of 2 passes over the low half.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // One to four UTF-8 bytes by size of the code point: 0xE9 falls in the second case and
        // becomes C3 A9.
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

}  // namespace hvx::updater
