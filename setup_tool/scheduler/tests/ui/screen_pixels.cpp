/*
 * Copies a window's rectangle out of the X root window over a connection opened for each call, so
 * whatever covers the window is in the result too.
 */
#include "setup_tool/scheduler/tests/ui/screen_pixels.h"

#include <wx/window.h>

// After wx: Xlib's macros (None, Status, Bool) would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace hvx::setup::testing {

std::vector<std::uint32_t> screen_pixels(const wxWindow& window) {
    std::vector<std::uint32_t> pixels;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return pixels;
    const wxRect r = window.GetScreenRect();
    // The rectangle must lie wholly on the screen, or the server answers with a BadMatch error.
    if (XImage* image = XGetImage(display, DefaultRootWindow(display), r.x, r.y, unsigned(r.width),
                                  unsigned(r.height), AllPlanes, ZPixmap)) {
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                pixels.push_back(std::uint32_t(XGetPixel(image, x, y) & 0xFFFFFF));
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixels;
}

}  // namespace hvx::setup::testing
