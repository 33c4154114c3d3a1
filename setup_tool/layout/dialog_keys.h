#pragma once
// Escape and Return for dialogs whose buttons are not all native ones. wx
// ends a dialog on Escape only through a native wxID_CANCEL button, and GTK
// gives Return to the focused control (a focused check box toggles). Here
// Escape runs `cancel` and Return runs `confirm` (the default button), except
// on a focused button, which presses itself.

#include <functional>

class wxDialog;

namespace hvx::setup {

void bind_dialog_keys(wxDialog& dialog, std::function<void()> confirm, std::function<void()> cancel);

}  // namespace hvx::setup
