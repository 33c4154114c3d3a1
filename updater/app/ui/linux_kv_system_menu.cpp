#include "updater/app/ui/kv_system_menu.h"

namespace hvx::updater {

// GTK windows have no system menu of the program's own: the dialog's context
// menu carries the entry instead.
bool AddSystemMenuEntry(wxTopLevelWindow&, int, const wxString&, std::function<void()>) { return false; }

}  // namespace hvx::updater
