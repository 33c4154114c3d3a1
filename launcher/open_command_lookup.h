#pragma once
// Asks the system's file-type associations for the command that opens a file
// type. The header stays free of wx so the frame's callers need not pay for it.

#include "launcher/installer_command.h"

#include <string>

namespace hvx::launcher {

struct open_command_lookup {
    opener_problem problem = opener_problem::none;
    std::string command;  // with PACKAGE_PATH_PLACEHOLDER as the file name
};

// The open command of the file type registered for `extension` (no dot).
open_command_lookup look_up_open_command(const std::string& extension);

}  // namespace hvx::launcher
