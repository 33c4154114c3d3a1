// The C library keeps its own copy of the environment, which std::getenv
// reads; _putenv_s changes that copy and the system's, which children inherit.

#include "platform/environment.h"

#include <cstdlib>

namespace hvx::platform {

bool set_environment_variable(const std::string& name, const std::string& value) {
    // An empty value would remove the variable instead.
    if (value.empty())
        return false;
    return ::_putenv_s(name.c_str(), value.c_str()) == 0;
}

bool unset_environment_variable(const std::string& name) { return ::_putenv_s(name.c_str(), "") == 0; }

}  // namespace hvx::platform
