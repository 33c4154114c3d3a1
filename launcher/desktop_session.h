#pragma once
// Whether this process can show windows to a user: a display on Linux, an
// interactive window station on Windows. One source per system, chosen by
// CMake.

namespace hvx::launcher {

bool has_desktop_session();

}  // namespace hvx::launcher
