/*
 * Catches keys in the dialog's character hook, before the focused control gets them, and skips
 * those it does not use so that normal handling goes on.
 */
#include "setup_tool/layout/dialog_keys.h"

#include "setup_tool/layout/layout_ImgButton.h"

#include <wx/anybutton.h>
#include <wx/dialog.h>

namespace hvx::setup {
namespace {

// A null window, when nothing has the focus, fails both casts, so Return then confirms.
bool is_button(const wxWindow* window) {
    return dynamic_cast<const wxAnyButton*>(window) || dynamic_cast<const layout_ImgButton*>(window);
}

}  // namespace

void bind_dialog_keys(wxDialog& dialog, std::function<void()> confirm, std::function<void()> cancel) {
    dialog.Bind(wxEVT_CHAR_HOOK, [confirm = std::move(confirm), cancel = std::move(cancel)](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        // Shift counts as a modifier here, so Shift+Return is passed on.
        if (event.HasAnyModifiers()) {
            event.Skip();
        } else if (key == WXK_ESCAPE) {
            cancel();
        } else if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !is_button(wxWindow::FindFocus())) {
            confirm();
        } else {
            event.Skip();
        }
    });
}

}  // namespace hvx::setup
