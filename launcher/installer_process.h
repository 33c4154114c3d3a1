#pragma once
// Runs the installer and waits for it, keeping the window painted meanwhile.

#include <string>
#include <vector>

namespace hvx::launcher {

// Starts arguments[0] with the given arguments, without a shell, and returns
// when it has ended. Returns its exit code, or -1 when it could not start.
long run_installer_and_wait(const std::vector<std::string>& arguments);

}  // namespace hvx::launcher
