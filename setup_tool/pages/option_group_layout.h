#pragma once
// Pixel arithmetic of the settings and profiles rows, free of wx: where the
// options of a row go (wrapping onto further 48-pixel lines), where the title
// and the separator sit, and the language-dependent columns.

#include <string_view>
#include <vector>

namespace hvx::setup {

inline constexpr int SETTINGS_LINE_HEIGHT = 48;
inline constexpr int PROFILE_ROW_HEIGHT = 128;

struct pixel_point {
    int x = 0;
    int y = 0;
    friend bool operator==(const pixel_point&, const pixel_point&) = default;
};

// Top of a control of height `height` centred in a line starting at `top`
// (integer division, as the rows have always been drawn).
int centred_top(int top, int line_height, int height);

struct row_geometry {
    std::vector<pixel_point> options;  // each option's line origin (x, line top)
    int lines = 1;
    int height = SETTINGS_LINE_HEIGHT;  // lines * 48
    int title_y = 0;
    int separator_y = 0;                // top of the next row
};

// Lays out one settings row. Options go left to right from `options_x`, `gap`
// apart; an option whose end (plus the gap) passes `wrap_limit` starts a new
// line at `options_x`. The title is centred on all lines of the row.
row_geometry place_row(const std::vector<int>& option_widths, int row_top, int options_x, int gap, int wrap_limit,
                       int title_height);

// Wrap limit L and separator width W of the settings rows: narrower while the
// content is taller than the panel, since the scroll bar then takes room.
struct row_widths {
    int limit;
    int separator;
};
row_widths settings_row_widths(bool content_taller_than_panel);
// Profiles pages centre their separators in `row_width` (510 or 490).
row_widths profile_row_widths(int row_width, bool content_taller_than_panel);

// x of the row titles and of the first option, by the user-interface language
// ("en_US", "de_DE", "fr_FR", or anything else).
int title_x_for(std::string_view language);
int option_x_for(std::string_view language);
inline constexpr int OPTION_GAP = 10;

}  // namespace hvx::setup
