#pragma once
// kvdevice's search commands: detect (what is connected and in which mode,
// as the dialog's background search sees it, nothing reset) and prepare
// (the update's search: bring the player into a mode that takes firmware).

#include "updater/device/tool/kvdevice_commands.h"

#include <string>

namespace hvx::updater {
class CKvUpdater;
}

namespace hvx::kvdevice {

bool IsSearchCommand(const std::string& name);
// Logs whether the player's devices may be opened, and says how to allow it.
void NoteAccessRule(updater::CKvUpdater& updater);
int RunSearch(const Options& options);

}  // namespace hvx::kvdevice
