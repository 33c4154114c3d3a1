#pragma once
// Setup's command line: --help, --version, or the package name. A package
// whose name starts with '-' is given after "--" (or as ./-name).

#include <string>
#include <vector>

namespace hvx::launcher {

// Exit codes a script can tell apart.
inline constexpr int EXIT_SETUP_USAGE = 2;

struct setup_command_line {
    bool help = false;
    bool version = false;
    std::string package_name;
    std::string usage_error;  // one line; empty when the command line is good
};

setup_command_line read_setup_command_line(const std::vector<std::string>& arguments);

// The error for a package that is not in the working folder.
std::string missing_package_message(const std::string& package_name, const std::string& working_directory);

extern const char* const SETUP_USAGE_TEXT;

}  // namespace hvx::launcher
