#pragma once
// Text helpers for string-table texts: "%s" placeholders are filled from a
// list in order (a translation with too few or too many placeholders cannot
// read past the list), "%%" gives "%".

#include <string>
#include <vector>

namespace hvx::updater {

std::string FormatText(const std::string& format, const std::vector<std::string>& args);

}  // namespace hvx::updater
