#pragma once
// The recorder's four vendor mode pages, read with MODE SENSE(6) and written
// with MODE SELECT(6), one request block per access.

#include "platform/drive_view.h"

#include <cstdint>
#include <span>

namespace hvx::setup {

enum recorder_page : std::uint8_t {
    PAGE_CLOCK = 0x24,
    PAGE_SETTINGS = 0x25,
    PAGE_INFO = 0x27,
    PAGE_SCHEDULE = 0x28,
};

// Copies the page's bytes into `out` (its size is the page size). On failure
// `out` is left as it was.
bool read_recorder_page(platform::Volume& volume, std::uint8_t page, std::uint8_t subpage,
                        std::span<std::uint8_t> out);
bool write_recorder_page(platform::Volume& volume, std::uint8_t page, std::span<const std::uint8_t> bytes);

}  // namespace hvx::setup
