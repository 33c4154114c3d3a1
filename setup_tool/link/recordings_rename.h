#pragma once
// The recorder cannot set its clock past 2025-dated recordings: entries of its
// recordings folder named "HVX_" + a year above 2025 at characters 6-9 are
// moved aside by prefixing underscores.

#include <filesystem>
#include <string>
#include <vector>

namespace hvx::setup {

struct recording_rename {
    std::string from;
    std::string to;
};

// Renames every such entry of `folder` to the first free "_"-prefixed name (up
// to ten underscores). Returns how many entries could not be renamed; a folder
// that cannot be opened is skipped (0). Each rename done is added to `done`
// when given.
int rename_future_recordings(const std::filesystem::path& folder, std::vector<recording_rename>* done = nullptr);

// The number characters 6-9 of a name read as (leading digits after optional
// blanks and sign; no digits is 0).
int year_field_of(const std::string& name);

}  // namespace hvx::setup
