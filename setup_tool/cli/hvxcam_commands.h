#pragma once
// hvxcam's commands, run over the recorder link of the platform given.

#include "platform/platform.h"
#include "setup_tool/cli/cli_arguments.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace hvx::setup::cli {

enum exit_status : int { EXIT_DONE = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

int run_command(const cli_options& options, platform::Platform& platform, std::ostream& out, std::ostream& err);

// The whole program: arguments (without the program name) to exit status.
int hvxcam_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace hvx::setup::cli
