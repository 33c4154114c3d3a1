#pragma once
// Geometry of the program's own message box, computed from measured text
// extents so that it can be checked without a display.

#include <functional>
#include <string>
#include <vector>

namespace hvx::updater {

struct KvSize {
    int width = 0;
    int height = 0;
};

struct KvRect {
    int x = 0, y = 0, width = 0, height = 0;
    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
};

struct MessageLayoutInput {
    int type = 0;               // MessageType
    std::string text;
    std::string details;
    int screenWidth = 1024;
    KvSize icon{32, 32};
    KvSize button{75, 23};
    int tabWidth = 32;
    // Extent of one line (without tabs) in the dialog's font.
    std::function<KvSize(const std::string&)> measure;
};

struct MessageLayout {
    // The texts as shown: lines wider than the wrap limit broken into rows.
    std::string shownText;
    std::string shownDetails;
    KvSize textSize;
    KvSize detailsSize;
    KvRect icon;
    KvRect text;
    KvRect details;
    KvRect separator;
    // Buttons in row order; ids 1 (OK), 6 (Yes), 7 (No), 1009 (expand), 1008 (collapse).
    std::vector<int> buttonIds;
    std::vector<KvRect> buttons;
    int clientWidth = 0;
    int collapsedHeight = 0;  // down to the separator's bottom
    int expandedHeight = 0;   // 15 pixels below the details
    bool hasDetails = false;
    bool question = false;
};

// Size of a text: the widest line by the sum of the line heights. A line wider
// than three fifths of the screen wraps at that width less (leftOffset + 45),
// into as many rows as WrapMessageText breaks it into.
KvSize MeasureMessageText(const std::string& text, int screenWidth, int leftOffset, int tabWidth,
                          const std::function<KvSize(const std::string&)>& measure);

// `text` with every line wider than three fifths of the screen broken into
// rows no wider than the wrap width: at blanks, and inside a word that is
// wider than a row by itself. Nothing but the blanks at a break is dropped.
std::string WrapMessageText(const std::string& text, int screenWidth, int leftOffset, int tabWidth,
                            const std::function<KvSize(const std::string&)>& measure);

MessageLayout ComputeMessageLayout(const MessageLayoutInput& input);

}  // namespace hvx::updater
