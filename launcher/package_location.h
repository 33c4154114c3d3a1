#pragma once
// Where the installer package is: its name from the command line, its
// extension and its full path.

#include <string>
#include <string_view>
#include <vector>

namespace hvx::launcher {

inline constexpr std::string_view DEFAULT_PACKAGE_NAME = "HVXCamSetupTool1011.msi";

// The package name for the program's arguments (without the program name):
// exactly one argument names the package; none or several give the default.
std::string package_name_from_arguments(const std::vector<std::string>& arguments);

// The text after the last '.' of the name; empty when there is no '.'.
std::string package_extension(std::string_view package_name);

// The working directory, the directory separator and the name, as given.
std::string package_path(std::string_view working_directory, std::string_view package_name,
                         char separator = '/');

}  // namespace hvx::launcher
