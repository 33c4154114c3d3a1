#pragma once
// Where this user's programs keep state between runs (the updater's kept
// images of a player, for one).

#include <filesystem>
#include <string>

namespace hvx::platform {

// The user's state folder: on Linux $XDG_STATE_HOME when it is an absolute
// path, else ~/.local/state; on Windows the local application data folder
// (%LOCALAPPDATA%). Empty when it cannot be known; `problem` then says why.
std::filesystem::path user_state_folder(std::string& problem);

}  // namespace hvx::platform
