/*
 * Makes a FIFO with mkfifo and names device nodes, giving tests paths that are not regular files.
 */
#include "updater/app/tests/special_files.h"

#include <sys/stat.h>

namespace hvx::updater::testing {

bool MakeFifo(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }
std::string NullDevicePath() { return "/dev/null"; }
std::string ZeroDevicePath() { return "/dev/zero"; }

}  // namespace hvx::updater::testing
