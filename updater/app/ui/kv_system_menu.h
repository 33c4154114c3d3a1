#pragma once
// The About entry in the window's system menu, where the system gives
// windows one (Windows); elsewhere it does nothing and the dialog's context
// menu carries the entry. One source per system, chosen by CMake.

#include <functional>
#include <wx/string.h>

class wxTopLevelWindow;

namespace hvx::updater {

// Appends a separator and `entry` with command id `id` to `window`'s system
// menu; choosing it calls `chosen`. False where there is no system menu.
bool AddSystemMenuEntry(wxTopLevelWindow& window, int id, const wxString& entry, std::function<void()> chosen);

}  // namespace hvx::updater
