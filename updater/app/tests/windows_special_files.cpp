#include "updater/app/tests/special_files.h"

namespace hvx::updater::testing {

// Named pipes live in their own name space (\\.\pipe\), never at a file's name.
bool MakeFifo(const std::filesystem::path&) { return false; }
std::string NullDevicePath() { return "NUL"; }
std::string ZeroDevicePath() { return {}; }

}  // namespace hvx::updater::testing
