/*
 * Looks images up by binary search, so the table must stay sorted in std::string_view order;
 * duplicate names would yield the first entry.
 */
#include "setup_tool/resources/embedded_images.h"

#include <algorithm>

namespace hvx::setup::artwork {

const embedded_image* find_embedded_image(std::string_view name) {
    auto images = embedded_images();
    auto it = std::lower_bound(images.begin(), images.end(), name,
                               [](const embedded_image& image, std::string_view key) { return image.name < key; });
    if (it == images.end() || it->name != name)
        return nullptr;
    return &*it;
}

}  // namespace hvx::setup::artwork
