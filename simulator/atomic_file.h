#pragma once
// Small state files: read whole, and replaced whole so that readers see the
// old or the new text, never a mix.

#include <filesystem>
#include <optional>
#include <string>

namespace hvx::sim {

// Writes a temporary file beside the target and renames it over the target.
// Returns an empty string or the reason.
std::string write_atomically(const std::filesystem::path& target, const std::string& text);

// The whole file, or nothing with "cannot read <file>" in `error`.
std::optional<std::string> read_text_file(const std::filesystem::path& file, std::string* error);

// "<file>:<line>: <message>", the line left out when it is 0.
std::string located_error(const std::filesystem::path& file, int line, const std::string& message);

}  // namespace hvx::sim
