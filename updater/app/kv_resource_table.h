#pragma once
// The layout of the resources compiled into the program by kv_rcgen.

#include <cstddef>
#include <cstdint>

namespace hvx::updater {

struct ResourceEntry {
    const char* type;
    std::uint32_t id;   // numeric name; 0 when `name` is set
    const char* name;   // text name, or null
    unsigned language;
    const unsigned char* data;
    std::size_t size;
};

struct StringEntry {
    unsigned language;
    unsigned id;
    const char* text;  // UTF-8
};

struct ResourceTable {
    const ResourceEntry* entries;
    std::size_t entry_count;
    const StringEntry* strings;
    std::size_t string_count;
};

}  // namespace hvx::updater

// The resources of KvUpdaterApp (generated).
const hvx::updater::ResourceTable& hvx_updater_product_resources();
