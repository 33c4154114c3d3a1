#pragma once
// The PNG images built into the program, by resource name. No wx here: the
// table is generated at build time (cmake/artwork.cmake) and decoded by
// bitmap_resources.cpp.

#include <cstddef>
#include <span>
#include <string_view>

namespace hvx::setup::artwork {

struct embedded_image {
    const char* name;            // resource name, e.g. "IDR_BANNER"
    const unsigned char* data;   // PNG file bytes
    const std::size_t* size;     // byte count (a pointer, so the table needs no start-up code)
};

// Every image, sorted by name.
std::span<const embedded_image> embedded_images();

// The image of that exact name, or null.
const embedded_image* find_embedded_image(std::string_view name);

}  // namespace hvx::setup::artwork
