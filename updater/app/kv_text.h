#pragma once
// Text helpers for string-table texts: "%s" placeholders are filled from a
// list in order (a translation with too few or too many placeholders cannot
// read past the list), "%%" gives "%".

#include <string>
#include <vector>

namespace hvx::updater {

std::string FormatText(const std::string& format, const std::vector<std::string>& args);

// `text` without the blanks at the end of each line: configuration texts are
// blank-padded to a fixed width, and the padding is not to be shown.
std::string TrimLineEnds(const std::string& text);

}  // namespace hvx::updater
