#pragma once
// kvdevice's search commands: detect (what is connected and in which mode,
// as the dialog's background search sees it, nothing reset) and prepare
// (the update's search: bring the player into a mode that takes firmware).

#include "updater/device/tool/kvdevice_commands.h"

#include <string>

namespace hvx::kvdevice {

bool IsSearchCommand(const std::string& name);
int RunSearch(const Options& options);

}  // namespace hvx::kvdevice
