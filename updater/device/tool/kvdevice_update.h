#pragma once
// kvdevice update: the updater's whole road without a window (the search and
// its mode changes, PrepareUpdate, DoUpdate, the chip reset at the end) on
// one player, or with --all on every player plugged in, one worker process
// per player; backups and restore: the images updates keep on the PC.

#include "updater/device/tool/kvdevice_commands.h"

#include <string>

namespace hvx::kvdevice {

bool IsUpdateCommand(const std::string& name);
int RunUpdateCommand(const Options& options);

int RunUpdate(const Options& options);
int RunUpdateAll(const Options& options);
int RunBackups(const Options& options);

}  // namespace hvx::kvdevice
