/*
 * Computes the wrapped texts, rectangles and heights of a message box from sizes the caller
 * supplies; text is measured only through the measure callback. ComputeMessageLayout wraps and
 * measures the message and its details, then places everything else relative to the lower edge of
 * icon and text. WrapMessageText and MeasureMessageText share the same line splitting, limits and
 * wrapping helpers, and a change made to just one of them would let the measured height drift from
 * the rows shown.
 */
#include "updater/app/kv_message_layout.h"

#include "updater/app/kv_application.h"

#include <algorithm>

namespace hvx::updater {

namespace {
constexpr int kMargin = 15;
constexpr int kButtonGap = 4;
constexpr int kExpandId = 1009;
constexpr int kCollapseId = 1008;
}  // namespace

namespace {

using Measure = std::function<KvSize(const std::string&)>;

// Lines of a text; a line feed at the very end starts no new line.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The <= lets an empty text in, which then counts as one empty line; "a\nb\n" gives two lines.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            if (start < text.size() || lines.empty())
                lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Extent of one line: tabs add one tab width each, carriage returns nothing.
KvSize line_extent(const std::string& line, int tabWidth, const Measure& measure) {
    std::string plain;
    int tabs = 0;
    for (char c : line) {
        if (c == '\t')
            ++tabs;
        else if (c != '\r')
            plain += c;
    }
    KvSize size = measure(plain);
    size.width += tabs * tabWidth;
    return size;
}

int wrap_limit(int screenWidth) { return screenWidth * 3 / 5; }
// 45 is the three margins beside icon and text, so wrapped text fills the box to the limit. At
// screen width 1920 the limit is 1152, an icon 32 wide leaves 1075, and 15 + 32 + 15 + 1075 + 15
// is 1152 again. The floor of 1 keeps the width positive on a tiny screen.
int wrap_width(int screenWidth, int leftOffset) { return std::max(1, wrap_limit(screenWidth) - (leftOffset + 45)); }

// Length of the longest start of `text` (at a UTF-8 character boundary, at
// least one character) no wider than `width`.
std::size_t fitting_prefix(const std::string& text, int width, int tabWidth, const Measure& measure) {
    std::vector<std::size_t> ends;  // character ends
    // A character ends where the next byte is not a UTF-8 continuation byte (10xxxxxx): for "éa",
    // ends holds 2 and 3.
    for (std::size_t i = 1; i <= text.size(); ++i)
        if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ends.push_back(i);
    std::size_t lo = 0, hi = ends.size();  // ends[0 .. lo) fit
    // The binary search relies on a longer prefix never measuring narrower than a shorter one.
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (line_extent(text.substr(0, ends[mid]), tabWidth, measure).width <= width)
            lo = mid + 1;
        else
            hi = mid;
    }
    // One character is returned even when it is too wide, so that the loop in wrap_line makes
    // progress. The text must not be empty, or ends[0] does not exist.
    return lo == 0 ? ends[0] : ends[lo - 1];
}

// Rows of one line no wider than `width`: broken at blanks, and inside words
// too wide for a row of their own.
std::vector<std::string> wrap_line(const std::string& line, int width, int tabWidth, const Measure& measure) {
    std::vector<std::string> rows;
    std::string row;
    std::size_t pos = 0;
    while (pos < line.size()) {
        std::size_t wordStart = line.find_first_not_of(' ', pos);
        if (wordStart == std::string::npos)
            break;
        std::size_t wordEnd = line.find(' ', wordStart);
        if (wordEnd == std::string::npos)
            wordEnd = line.size();
        // Blanks belong to the word after them and are dropped when that word starts a new row:
        // with room for 5 equal characters, "aa bb cc" gives "aa bb" and "cc".
        std::string blanks = line.substr(pos, wordStart - pos);
        std::string word = line.substr(wordStart, wordEnd - wordStart);
        pos = wordEnd;
        if (line_extent(row + blanks + word, tabWidth, measure).width <= width) {
            row += blanks + word;
            continue;
        }
        if (!row.empty())
            rows.push_back(row);
        row.clear();
        // With the same room, a 12-letter word gives two rows of 5, and its last 2 letters open a
        // row that later words can join.
        while (line_extent(word, tabWidth, measure).width > width) {
            std::size_t cut = fitting_prefix(word, width, tabWidth, measure);
            rows.push_back(word.substr(0, cut));
            word.erase(0, cut);
        }
        row = word;
    }
    if (!row.empty() || rows.empty())
        rows.push_back(row);
    return rows;
}

}  // namespace

KvSize MeasureMessageText(const std::string& text, int screenWidth, int leftOffset, int tabWidth,
                          const Measure& measure) {
    KvSize total;
    for (const std::string& line : split_lines(text)) {
        KvSize size = line_extent(line, tabWidth, measure);
        // The test uses the limit, not the narrower wrap width, so a line between the two stays
        // whole. A wrapped line counts at the full wrap width, whatever its widest row.
        // WrapMessageText has to apply the same test.
        if (size.width > wrap_limit(screenWidth)) {
            int width = wrap_width(screenWidth, leftOffset);
            size.height *= static_cast<int>(wrap_line(line, width, tabWidth, measure).size());
            size.width = width;
        }
        total.width = std::max(total.width, size.width);
        total.height += size.height;
    }
    return total;
}

std::string WrapMessageText(const std::string& text, int screenWidth, int leftOffset, int tabWidth,
                            const Measure& measure) {
    std::string out;
    std::vector<std::string> lines = split_lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i)
            out += '\n';
        // A carriage return would break the line where nothing measured a break.
        std::string line;
        for (char c : lines[i])
            if (c != '\r')
                line += c;
        if (line_extent(line, tabWidth, measure).width <= wrap_limit(screenWidth)) {
            out += line;
            continue;
        }
        std::vector<std::string> rows = wrap_line(line, wrap_width(screenWidth, leftOffset), tabWidth, measure);
        for (std::size_t r = 0; r < rows.size(); ++r)
            out += (r ? "\n" : "") + rows[r];
    }
    return out;
}

MessageLayout ComputeMessageLayout(const MessageLayoutInput& in) {
    MessageLayout out;
    out.hasDetails = !in.details.empty();
    out.question = in.type == kMessageQuestion;
    out.shownText = WrapMessageText(in.text, in.screenWidth, in.icon.width, in.tabWidth, in.measure);
    out.shownDetails = out.hasDetails ? WrapMessageText(in.details, in.screenWidth, 0, in.tabWidth, in.measure)
                                      : std::string();
    out.textSize = MeasureMessageText(in.text, in.screenWidth, in.icon.width, in.tabWidth, in.measure);
    out.detailsSize = out.hasDetails ? MeasureMessageText(in.details, in.screenWidth, 0, in.tabWidth, in.measure)
                                     : KvSize{};

    out.icon = {kMargin, kMargin, in.icon.width, in.icon.height};
    out.text = {out.icon.Right() + kMargin, kMargin, out.textSize.width, out.textSize.height};
    // A text one line high is centred on the icon: icon height 32 and line height 16 give y = 16 -
    // 8 + 15 = 23. Taller text keeps the top margin.
    int lineHeight = in.measure("Ag").height;
    if (out.textSize.height == lineHeight)
        out.text.y = in.icon.height / 2 - lineHeight / 2 + kMargin;

    int bottom = std::max(out.icon.Bottom(), out.text.Bottom());
    // The buttons go at bottom + 15, the separator 15 below them, and the details 15 below its
    // line of height 1; hence the 30 and 46.
    out.details = {kMargin, bottom + in.button.height + 46, out.detailsSize.width, out.detailsSize.height};
    int separatorWidth = std::max(out.text.Right() + kMargin, out.hasDetails ? out.details.Right() + kMargin : 0);
    out.separator = {0, bottom + in.button.height + 30, separatorWidth, 1};

    if (out.question)
        out.buttonIds = {6, 7};
    else
        out.buttonIds = {1};
    // Expand and collapse count as one button, and the count is taken before their two ids are
    // added to buttonIds.
    int visibleButtons = static_cast<int>(out.buttonIds.size()) + (out.hasDetails ? 1 : 0);

    out.clientWidth = std::max({visibleButtons * (in.button.width + kButtonGap) + 26, out.text.Right() + kMargin,
                                out.hasDetails ? out.details.Right() + kMargin : 0});
    int rowWidth = visibleButtons * in.button.width + (visibleButtons - 1) * kButtonGap;
    // For two buttons 75 wide in a client width of 277, the row is 154 wide, so the first starts
    // at 61 and the second at 140.
    int x = (out.clientWidth - rowWidth) / 2;
    int y = bottom + kMargin;
    for (std::size_t i = 0; i < out.buttonIds.size(); ++i) {
        out.buttons.push_back({x, y, in.button.width, in.button.height});
        x += in.button.width + kButtonGap;
    }
    // x now stands one gap past the last button placed, which is where the toggle goes. buttonIds
    // and buttons must grow together, since an id and its rectangle share an index.
    if (out.hasDetails) {
        // Expand and collapse share one place; only one of them is shown.
        out.buttonIds.push_back(kExpandId);
        out.buttons.push_back({x, y, in.button.width, in.button.height});
        out.buttonIds.push_back(kCollapseId);
        out.buttons.push_back({x, y, in.button.width, in.button.height});
    }
    // Collapsed, the box ends at the separator and leaves the details below its edge; without
    // details both heights are equal.
    out.collapsedHeight = out.separator.Bottom();
    out.expandedHeight = out.hasDetails ? out.details.Bottom() + kMargin : out.collapsedHeight;
    return out;
}

}  // namespace hvx::updater
