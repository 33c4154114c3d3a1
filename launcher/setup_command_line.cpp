/*
 * Sorts the arguments into options and names in a single pass, then lets
 * package_name_from_arguments choose the package. Help and version are only recorded, leaving the
 * caller to act on them. An unknown option ends the pass at once, with usage_error set and
 * package_name still empty.
 */
#include "launcher/setup_command_line.h"

#include "launcher/package_location.h"

namespace hvx::launcher {

const char* const SETUP_USAGE_TEXT =
    "usage: Setup [PACKAGE]\n"
    "       Setup --help | --version\n"
    "\n"
    "Shows a window to choose the installation language, then runs the setup\n"
    "tool's installer package with the program registered for its file type and\n"
    "waits for it. PACKAGE is looked for in the current folder; without it (or\n"
    "with more than one name) it is HVXCamSetupTool1011.msi. A name starting\n"
    "with '-' goes after \"--\".\n"
    "\n"
    "Options:\n"
    "  -h, --help     this text\n"
    "  --version      the program's version\n"
    "\n"
    "Exit status: 0 the installer ran and succeeded, or the user cancelled before\n"
    "it ran; 1 nothing was run (the package is missing, no program opens its\n"
    "file type, the installer could not be started); 2 bad usage; 3 the\n"
    "installer ran and failed (its own exit code is printed on stderr).\n";

setup_command_line read_setup_command_line(const std::vector<std::string>& arguments) {
    setup_command_line result;
    std::vector<std::string> names;
    bool options_end = false;
    for (const std::string& a : arguments) {
        if (!options_end && a == "--") {
            // Only the first "--" is dropped; a second one is taken as a name.
            options_end = true;
        } else if (!options_end && (a == "--help" || a == "-h")) {
            // The pass continues, so an unknown option after --help is still reported as a usage
            // error.
            result.help = true;
        } else if (!options_end && a == "--version") {
            result.version = true;
        } else if (!options_end && a.size() > 1 && a[0] == '-') {
            // A lone "-" is too short to get here and counts as a name.
            result.usage_error = "unknown option '" + a + "'";
            return result;
        } else {
            names.push_back(a);
        }
    }
    // Only names are counted, so "--" followed by -a.msi is one name and gives -a.msi, not the
    // default.
    result.package_name = package_name_from_arguments(names);
    return result;
}

std::string missing_package_message(const std::string& package_name, const std::string& working_directory) {
    return "the installer package " + package_name + " is not in " + working_directory +
           "; nothing was installed. Start Setup in the folder that holds the package, or name the package: "
           "Setup PACKAGE";
}

}  // namespace hvx::launcher
