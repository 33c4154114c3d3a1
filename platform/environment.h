#pragma once
// This process's environment variables, changed with the system's own calls
// (std::getenv reads them back; programs started afterwards inherit them).
// Each backend defines these.

#include <string>

namespace hvx::platform {

// False when the system refuses the name or the value.
bool set_environment_variable(const std::string& name, const std::string& value);
bool unset_environment_variable(const std::string& name);

}  // namespace hvx::platform
