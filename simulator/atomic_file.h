#pragma once
// Replacing a small file whole: readers see the old or the new text, never a mix.

#include <filesystem>
#include <string>

namespace hvx::sim {

// Writes a temporary file beside the target and renames it over the target.
// Returns an empty string or the reason.
std::string write_atomically(const std::filesystem::path& target, const std::string& text);

}  // namespace hvx::sim
