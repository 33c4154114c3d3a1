#pragma once
// The pixels of a part of the screen as the X server holds them. A wxScreenDC
// blit inside a modal dialog's loop can return an earlier picture.

#include <cstdint>
#include <vector>

class wxWindow;

namespace hvx::setup::testing {

// Row by row, one 0xRRGGBB value per pixel; empty when the display cannot
// be read.
std::vector<std::uint32_t> screen_pixels(const wxWindow& window);

}  // namespace hvx::setup::testing
