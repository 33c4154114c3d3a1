#include "updater/app/ui/kv_system_menu.h"

#include <wx/menu.h>
#include <wx/toplevel.h>

namespace hvx::updater {

bool AddSystemMenuEntry(wxTopLevelWindow& window, int id, const wxString& entry, std::function<void()> chosen) {
    // wx turns the system menu's own commands into menu events of this id.
    wxMenu* menu = window.MSWGetSystemMenu();
    if (!menu)
        return false;
    menu->AppendSeparator();
    menu->Append(id, entry);
    window.Bind(wxEVT_MENU, [chosen = std::move(chosen)](wxCommandEvent&) { chosen(); }, id);
    return true;
}

}  // namespace hvx::updater
