#include "launcher/installer_process.h"

#include <wx/utils.h>

namespace hvx::launcher {

long run_installer_and_wait(const std::vector<std::string>& arguments) {
    if (arguments.empty())
        return -1;
    std::vector<const char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    // The argument-vector form of wxExecute runs the program directly (no
    // shell); synchronous mode keeps dispatching events so the status text
    // stays painted while the installer runs.
    return wxExecute(argv.data(), wxEXEC_SYNC);
}

}  // namespace hvx::launcher
