#pragma once
// Turns the open command registered for the package's file type into the
// argument list of the installer process. No shell ever reads the command:
// the package path and the transform each travel as one argument, whatever
// characters they hold.

#include "launcher/install_language.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hvx::launcher {

// The file name handed to the file-type lookup in place of the package path.
// The toolkit pastes the file name into the command text unescaped, so the
// real path (blanks, quotes, semicolons) is put back only after the command
// has been split into arguments. Plain characters only, so that the toolkit
// leaves it as one unquoted word.
inline constexpr std::string_view PACKAGE_PATH_PLACEHOLDER = "hvx-launcher-package-path-5f0c2a9e";

// Splits a registered command into arguments. Blanks and tabs separate
// arguments; "..." and '...' group and are removed; inside "..." a backslash
// escapes one of \ " $ ` and is literal otherwise; outside quotes a
// backslash is literal (Windows paths). Nothing is expanded. No value for an
// unterminated quote.
std::optional<std::vector<std::string>> split_command(std::string_view command);

enum class opener_problem { none, no_extension, no_file_type, no_open_command, unreadable_open_command };

struct installer_command {
    opener_problem problem = opener_problem::none;
    std::vector<std::string> arguments;  // program first; empty when problem != none
};

// The installer's arguments: the open command (looked up with
// PACKAGE_PATH_PLACEHOLDER as the file name) split into words, the
// placeholder replaced by `package_path`, then the language's transform as
// one more argument.
installer_command build_installer_command(std::string_view open_command, std::string_view package_path,
                                          const install_language& language);

// The error shown when the package cannot be opened, naming its extension.
std::string opener_problem_message(opener_problem problem, std::string_view package_name,
                                   std::string_view extension);

}  // namespace hvx::launcher
