/*
 * Sets and removes variables in this process's environment; setting overwrites an existing value,
 * and true means success.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace hvx::platform {

bool set_environment_variable(const std::string& name, const std::string& value) {
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool unset_environment_variable(const std::string& name) { return ::unsetenv(name.c_str()) == 0; }

}  // namespace hvx::platform
