#pragma once
// Things the updater's tests plant at a file's name to see it refused, where
// the systems differ: FIFOs and device nodes exist only on some, and making
// a symbolic link may need rights the test does not have. Each returns
// false (and plants nothing) where the system has no such thing.

#include <filesystem>
#include <string>

namespace hvx::updater::testing {

bool MakeFifo(const std::filesystem::path& path);
// A device the system names by a path ("/dev/null", "NUL").
std::string NullDevicePath();
// A device node a link may point at ("/dev/zero"); empty where there is none.
std::string ZeroDevicePath();

inline bool MakeSymlink(const std::filesystem::path& target, const std::filesystem::path& link) {
    std::error_code ec;
    std::filesystem::create_symlink(target, link, ec);
    return !ec;
}

}  // namespace hvx::updater::testing
