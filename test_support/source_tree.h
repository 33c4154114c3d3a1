#pragma once
// Files of the source tree (fixtures, the sample deployment) for tests. The
// build gives every test the tree's path; __FILE__ is no guide, since it is
// relative when the compiler cache hashes paths relative to the tree.

#include <filesystem>

namespace hvx::testing {

inline std::filesystem::path source_path(const std::filesystem::path& relative) {
    return std::filesystem::path(HVX_SOURCE_DIR) / relative;
}

}  // namespace hvx::testing
