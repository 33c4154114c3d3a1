#include "launcher/desktop_session.h"

#include <windows.h>

namespace hvx::launcher {

bool has_desktop_session() {
    // A service's or a scheduled task's window station is not visible: no
    // user would see a box there.
    HWINSTA station = GetProcessWindowStation();
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    if (station == nullptr || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed))
        return true;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace hvx::launcher
