#pragma once
// The numeric resource name of a firmware image bound into the program: a
// 15-bit hash (plus one) of the lower-cased file name. Shared by the program
// and the resource generator.

#include <cstdint>
#include <string_view>

namespace hvx::updater {

inline std::uint32_t FirmwareResourceId(std::string_view fileName) {
    std::uint32_t hash = 2166136261u;
    for (char c : fileName) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 'A' && u <= 'Z')
            u = static_cast<unsigned char>(u - 'A' + 'a');
        hash = (hash ^ u) * 16777619u;
    }
    return hash % 0x7FFF + 1;
}

}  // namespace hvx::updater
