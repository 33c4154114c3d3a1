#pragma once
// Whether a window shows its texts whole, measured as GTK draws them: each
// text with its control's own font (a wrapped label line by line), against
// the size the control got; every control inside its parent, and no two
// texts over each other, and every character with a glyph (no boxes). Also
// whether the texts are the string table's.

#include <set>
#include <string>
#include <utility>
#include <vector>

class wxWindow;

namespace hvx::updater {
class CKvResource;
}

namespace hvx::updater::testing {

struct FitOptions {
    // List cells that may be cut (long paths): {list id, column}.
    std::set<std::pair<int, int>> cutCells;
};

// One line per text that does not show whole, naming the control ("id 1052
// wxListCtrl column 1") and the sizes; empty when everything fits. Hidden
// controls are skipped.
std::vector<std::string> TextFitProblems(wxWindow& top, const FitOptions& options = {});

// The text a control shows: mnemonic '&' removed, line breaks a wrap added
// turned back into spaces.
std::string ShownText(wxWindow& control);

// One line per control whose shown text is not the table text of its
// string id ({control id, string id}, '&' of the table text removed), or
// that is missing.
std::vector<std::string> TableTextProblems(wxWindow& top, CKvResource& resource,
                                           const std::vector<std::pair<int, int>>& controls);

// The problems as one message for a test's failure output.
std::string Describe(const std::vector<std::string>& problems);

}  // namespace hvx::updater::testing
