// Row placement of the settings pages: options left to right, wrapping onto
// further 48-pixel lines, title centred on all lines, separator below.

#include "setup_tool/pages/option_group_layout.h"

#include <gtest/gtest.h>

namespace hvx::setup {
namespace {

struct row_case {
    // Printed with a failed check, so the failing row can be told from the others.
    const char* what;
    std::vector<int> widths;
    std::vector<pixel_point> expected;  // relative to row top 96
    int lines;
};

class RowPlacement : public ::testing::TestWithParam<row_case> {};

TEST_P(RowPlacement, WrapsPastTheLimitAndCentresTheTitle) {
    const row_case& c = GetParam();
    // A top other than 0 shows that place_row adds it to the options, the separator and the title
    // alike.
    const int top = 96;
    const int title_height = 30;
    row_geometry row = place_row(c.widths, top, 150, OPTION_GAP, 490, title_height);
    std::vector<pixel_point> expected;
    for (pixel_point p : c.expected)
        expected.push_back({p.x, top + p.y});
    EXPECT_EQ(row.options, expected) << c.what;
    EXPECT_EQ(row.lines, c.lines) << c.what;
    EXPECT_EQ(row.height, 48 * c.lines) << c.what;
    EXPECT_EQ(row.separator_y, top + 48 * c.lines) << c.what;
    // One line puts the 30-pixel title at 96 + (48 - 30) / 2 = 105, two lines at 96 + (96 - 30) /
    // 2 = 129.
    EXPECT_EQ(row.title_y, top + (48 * c.lines - title_height) / 2) << c.what;
}

// The gap is 10 pixels: 150 + 60 + 10 = 220. The gap behind an option counts towards the limit of
// 490: a third option of 110 ends at 480, and 480 + 10 just fits, while 111 reaches 491 and starts
// the next line at x 150.
const row_case ROW_CASES[] = {
    {"three short options on one line", {60, 60, 60}, {{150, 0}, {220, 0}, {290, 0}}, 1},
    {"an end exactly at the limit stays", {100, 100, 110}, {{150, 0}, {260, 0}, {370, 0}}, 1},
    {"one pixel past the limit wraps", {100, 100, 111}, {{150, 0}, {260, 0}, {150, 48}}, 2},
    {"five car options over two lines",
     {100, 100, 100, 100, 100},
     {{150, 0}, {260, 0}, {370, 0}, {150, 48}, {260, 48}},
     2},
    {"wide options, one per line", {200, 200, 200}, {{150, 0}, {150, 48}, {150, 96}}, 3},
};

INSTANTIATE_TEST_SUITE_P(Rows, RowPlacement, ::testing::ValuesIn(ROW_CASES));

// The spare height is halved and truncated: (48 - 17) / 2 gives 15, and 128 + (128 - 45) / 2 gives
// 128 + 41 = 169.
TEST(RowPlacement, OddHeightsCentreWithIntegerDivision) {
    EXPECT_EQ(centred_top(0, 48, 17), 15);
    EXPECT_EQ(centred_top(128, 128, 45), 169);
    EXPECT_EQ(centred_top(0, 48, 60), -6) << "a control taller than the line sits above it";
}

TEST(Columns, ByLanguage) {
    struct language_case {
        const char* language;
        int title_x;
        int option_x;
    };
    // Codes are matched whole: en_GB gets 40 and 190, not the columns of en_US.
    const language_case cases[] = {{"en_US", 30, 150}, {"de_DE", 30, 180}, {"fr_FR", 30, 170},
                                   {"zh_CN", 40, 190}, {"zh_TW", 40, 190}, {"", 40, 190}, {"en_GB", 40, 190}};
    for (const language_case& c : cases) {
        EXPECT_EQ(title_x_for(c.language), c.title_x) << c.language;
        EXPECT_EQ(option_x_for(c.language), c.option_x) << c.language;
    }
}

// Scrolling takes 15 pixels from limit and separator alike, as in 490 to 475 and 465 to 450, so
// the separator stays 25 short of the limit.
TEST(Columns, SeparatorsNarrowWhileTheContentScrolls) {
    EXPECT_EQ(settings_row_widths(false).limit, 490);
    EXPECT_EQ(settings_row_widths(false).separator, 465);
    EXPECT_EQ(settings_row_widths(true).limit, 475);
    EXPECT_EQ(settings_row_widths(true).separator, 450);
    EXPECT_EQ(profile_row_widths(510, false).limit, 510);
    EXPECT_EQ(profile_row_widths(510, true).limit, 495);
    EXPECT_EQ(profile_row_widths(490, true).limit, 475);
    EXPECT_EQ(profile_row_widths(490, true).separator, 450);
}

}  // namespace
}  // namespace hvx::setup
