// hvxcam: the setup tool's command-line companion.
#include "setup_tool/cli/hvxcam_commands.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return hvx::setup::cli::hvxcam_main(args, std::cout, std::cerr);
}
