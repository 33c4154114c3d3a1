/*
 * Works on the strings alone and does not check that the package exists.
 */
#include "launcher/package_location.h"

namespace hvx::launcher {

std::string package_name_from_arguments(const std::vector<std::string>& arguments) {
    if (arguments.size() == 1)
        return arguments.front();
    return std::string(DEFAULT_PACKAGE_NAME);
}

std::string package_extension(std::string_view package_name) {
    auto dot = package_name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    // Only the last dot counts: a.b.msi gives msi. A name ending in a dot gives an empty
    // extension, just as one without a dot does.
    return std::string(package_name.substr(dot + 1));
}

std::string package_path(std::string_view working_directory, std::string_view package_name, char separator) {
    std::string path(working_directory);
    path += separator;
    path += package_name;
    return path;
}

}  // namespace hvx::launcher
