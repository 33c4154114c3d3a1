/*
 * Takes a non-empty DISPLAY or WAYLAND_DISPLAY as a session, without contacting the display
 * server; an empty value counts as unset.
 */
#include "launcher/desktop_session.h"

#include <cstdlib>
#include <initializer_list>

namespace hvx::launcher {

bool has_desktop_session() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

}  // namespace hvx::launcher
