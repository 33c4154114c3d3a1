#pragma once
// A name from configuration or a caller made safe to use as one file name in
// a chosen folder: it can neither leave the folder nor hide itself.

#include <string>

namespace hvx::platform {

// Characters other than letters, digits, '.', '_' and '-' become '_'; an empty
// name or one starting with '.' gets a leading '_'.
std::string safe_file_name(const std::string& name);

}  // namespace hvx::platform
