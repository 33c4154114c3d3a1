// The user's state folder on Linux, after the XDG base directory rules.

#include "platform/user_folders.h"

#include <cstdlib>

namespace hvx::platform {

std::filesystem::path user_state_folder(std::string& problem) {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        return state;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "state";
    problem = "neither XDG_STATE_HOME nor HOME is set";
    return {};
}

}  // namespace hvx::platform
