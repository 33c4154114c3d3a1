/*
 * Checks the message box geometry without a window or a font. Input supplies fixed sizes and
 * Measure replaces real font measurement, so every expected pixel can be worked out by hand. The
 * first tests cover MeasureMessageText and WrapMessageText, which must agree on the number of
 * rows; the next ones cover ComputeMessageLayout, which places icon, text, buttons, separator and
 * details. A short last test covers the blink periods.
 */
#include "updater/app/kv_application.h"
#include "updater/app/kv_color_blink.h"
#include "updater/app/kv_message_layout.h"

#include <gtest/gtest.h>

using namespace hvx::updater;

namespace {

// 7 pixels per character, 13 per line.
KvSize Measure(const std::string& line) { return {static_cast<int>(line.size()) * 7, 13}; }

// A screen width of 1000 puts the wrapping limit at 600 px. Tests that keep their lines below
// that, at most 85 characters, see no wrapping.
MessageLayoutInput Input(int type, std::string text, std::string details = {}) {
    MessageLayoutInput in;
    in.type = type;
    in.text = std::move(text);
    in.details = std::move(details);
    in.screenWidth = 1000;
    in.icon = {32, 32};
    in.button = {75, 23};
    in.tabWidth = 28;
    in.measure = Measure;
    return in;
}

TEST(MessageTextSize, LinesTabsAndWrapping) {
    struct Case {
        const char* text;
        int leftOffset;
        int width;
        int height;
    } cases[] = {
        {"abc", 0, 21, 13},
        {"abc\n", 0, 21, 13},           // a final line feed starts no line
        {"abc\n\nabcdef", 0, 42, 39},   // an empty line still counts its height
        {"a\tb", 0, 14 + 28, 13},       // a tab adds one tab width
        // 100 characters = 700 px > 600 (3/5 of 1000): wraps at 600 - (32 + 45) = 523 px, 2 rows
        {"", 32, 523, 26},
    };
    for (const auto& c : cases) {
        // The empty text in the table stands for 100 characters, too long to write out there.
        std::string text = *c.text ? c.text : std::string(100, 'x');
        KvSize size = MeasureMessageText(text, 1000, c.leftOffset, 28, Measure);
        EXPECT_EQ(size.width, c.width) << c.text;
        EXPECT_EQ(size.height, c.height) << c.text;
    }
    // A line of 1500 px wraps into 3 rows of 555 px (600 - 45) with no left offset.
    KvSize wide = MeasureMessageText(std::string(1500 / 7 + 1, 'x'), 1000, 0, 28, Measure);
    // 1500 / 7 + 1 is 215 characters or 1505 px; 1505 / 555 rounds up to 3 rows, and 3 * 13 = 39.
    EXPECT_EQ(wide.width, 555);
    EXPECT_EQ(wide.height, 39);
}

TEST(MessageTextWrap, RowsFitAndNothingIsLost) {
    // 3/5 of 1000 = 600 px; rows are at most 600 - 45 = 555 px = 79 characters.
    std::string sentence;
    // word0 to word9 take 6 characters each with their blank and word10 to word29 take 7, so the
    // sentence has 60 + 140 = 200 characters. At 79 per row that needs 3 rows.
    for (int i = 0; i < 30; ++i)
        sentence += "word" + std::to_string(i) + " ";
    struct Case {
        const char* name;
        std::string text;
        int rows;
    } cases[] = {
        {"short lines stay", "abc\ndef", 2},
        {"carriage returns go", "abc\r\ndef\r", 2},
        {"sentence breaks at blanks", sentence, 3},
        {"one long word breaks inside", std::string(200, 'x'), 3},
        {"long word after a short one", "a " + std::string(100, 'y'), 3},
        {"UTF-8 characters stay whole", [] {
             std::string s;
             // Measure counts bytes, so 79 bytes fit in a row. These characters take 2 bytes each,
             // and a row must stop at 78 to keep the last one whole. The row count of 0 means it
             // is not checked.
             for (int i = 0; i < 200; ++i)
                 s += "\xc3\xa4";
             return s;
         }(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string wrapped = WrapMessageText(c.text, 1000, 0, 28, Measure);
        std::vector<std::string> rows;
        std::size_t start = 0;
        for (std::size_t end; (end = wrapped.find('\n', start)) != std::string::npos; start = end + 1)
            rows.push_back(wrapped.substr(start, end - start));
        // The rest after the last line feed is a row as well, even when it is empty.
        rows.push_back(wrapped.substr(start));
        if (c.rows) {
            EXPECT_EQ(static_cast<int>(rows.size()), c.rows) << wrapped;
        }
        std::string joined, original;
        for (const auto& row : rows) {
            EXPECT_LE(Measure(row).width, 555) << row;
            if (!row.empty()) {  // no character is cut in two
                // In UTF-8 a byte of the form 10xxxxxx continues a character. 0xA4 & 0xC0 is 0x80,
                // so a row starting with it would show a cut.
                EXPECT_NE(static_cast<unsigned char>(row[0]) & 0xC0, 0x80) << row;
            }
            joined += row;
        }
        for (char ch : c.text)
            if (ch != ' ' && ch != '\n' && ch != '\r')
                original += ch;
        // Wrapping may trade a blank for a line break, so blanks are left out on both sides.
        // Carriage returns are dropped only from the original, so one left in a row fails the
        // comparison.
        std::erase(joined, ' ');
        EXPECT_EQ(joined, original);
        // The measured size has room for every row.
        KvSize size = MeasureMessageText(c.text, 1000, 0, 28, Measure);
        // The height must follow the real breaks. "a " and 100 letters are 714 px, which divided
        // by 555 would suggest 2 rows, yet the long word starts a row of its own and makes 3.
        EXPECT_EQ(size.height, static_cast<int>(rows.size()) * 13);
    }
}

TEST(MessageLayout, OneLineTextIsCentredOnTheIcon) {
    MessageLayout l = ComputeMessageLayout(Input(kMessageError, "Short"));
    EXPECT_EQ(l.icon.x, 15);
    EXPECT_EQ(l.icon.y, 15);
    EXPECT_EQ(l.text.x, 15 + 32 + 15);
    // 16 - 6 + 15 = 25: the middle of the line meets the middle of the icon. Two lines, below,
    // start level with the icon's top at 15 although their 26 px are still less than its 32.
    EXPECT_EQ(l.text.y, 32 / 2 - 13 / 2 + 15);

    MessageLayout two = ComputeMessageLayout(Input(kMessageError, "Line one\nLine two"));
    EXPECT_EQ(two.text.y, 15);
}

TEST(MessageLayout, ButtonsSeparatorAndHeights) {
    // Error with details: OK plus expand/collapse at one place.
    MessageLayout l = ComputeMessageLayout(Input(kMessageError, "Main", "Detail line\nsecond"));
    int bottom = 15 + 32;  // the icon is taller than one line of text
    // Ids 1009 and 1008 share one position, so three ids take up only two button widths. The
    // question below has four ids and is three buttons wide.
    EXPECT_EQ(l.buttonIds, (std::vector<int>{1, 1009, 1008}));
    EXPECT_EQ(l.buttons[0].y, bottom + 15);
    EXPECT_EQ(l.buttons[1].x, l.buttons[0].x + 75 + 4);
    EXPECT_EQ(l.buttons[1].x, l.buttons[2].x);
    EXPECT_EQ(l.separator.y, bottom + 23 + 30);
    EXPECT_EQ(l.separator.height, 1);
    EXPECT_EQ(l.details.x, 15);
    EXPECT_EQ(l.details.y, bottom + 23 + 46);
    EXPECT_EQ(l.collapsedHeight, l.separator.Bottom());
    EXPECT_EQ(l.expandedHeight, l.details.Bottom() + 15);
    // Two buttons wide at least: 2 * (75 + 4) + 26 = 184.
    EXPECT_EQ(l.clientWidth, 184);
    EXPECT_EQ(l.buttons[0].x, (184 - (2 * 75 + 4)) / 2);

    MessageLayout question = ComputeMessageLayout(Input(kMessageQuestion, "Sure?", "why"));
    EXPECT_EQ(question.buttonIds, (std::vector<int>{6, 7, 1009, 1008}));
    EXPECT_EQ(question.clientWidth, 3 * (75 + 4) + 26);

    MessageLayout plain = ComputeMessageLayout(Input(kMessageQuestion, "Sure?"));
    EXPECT_EQ(plain.buttonIds, (std::vector<int>{6, 7}));
    // Without details there is nothing to unfold, so both heights are the same.
    EXPECT_EQ(plain.collapsedHeight, plain.expandedHeight);
}

TEST(MessageLayout, WidthFollowsTheWiderText) {
    MessageLayout l = ComputeMessageLayout(Input(kMessageInformation, std::string(40, 'm'), std::string(60, 'd')));
    // The details need 15 + 420 + 15 = 450 px, more than the 357 px of the message with its icon.
    // In the second layout the message is the wider one, at 497 px.
    EXPECT_EQ(l.clientWidth, 15 + 60 * 7 + 15);
    EXPECT_EQ(l.separator.width, l.clientWidth);
    MessageLayout m = ComputeMessageLayout(Input(kMessageInformation, std::string(60, 'm'), "d"));
    EXPECT_EQ(m.clientWidth, 15 + 32 + 15 + 60 * 7 + 15);
}

TEST(ColorBlink, PeriodCodes) {
    // 0, 1 and 2 are codes for fixed periods; 750 comes back unchanged as milliseconds.
    EXPECT_EQ(BlinkPeriodMs(0), 2000);
    EXPECT_EQ(BlinkPeriodMs(1), 1000);
    EXPECT_EQ(BlinkPeriodMs(2), 500);
    EXPECT_EQ(BlinkPeriodMs(750), 750);
}

}  // namespace
