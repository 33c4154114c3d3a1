/*
 * Computes where the parts of a settings row go, using plain integers only. place_row walks the
 * option widths once, wrapping as it goes, and derives the title and separator positions from the
 * lines used; the other functions supply the limits and columns that such a layout starts from.
 */
#include "setup_tool/pages/option_group_layout.h"

namespace hvx::setup {

int centred_top(int top, int line_height, int height) { return top + (line_height - height) / 2; }

// With options_x 150, gap 10, limit 490 and widths 100, 120, 130 from top 0, the options start at
// x 150 and 260; the third would reach 530, so it goes to (150, 48). The row is then 96 high with
// 2 lines, a 16-pixel title sits at y 40 and the separator at 96.
row_geometry place_row(const std::vector<int>& option_widths, int row_top, int options_x, int gap, int wrap_limit,
                       int title_height) {
    row_geometry row;
    int height = SETTINGS_LINE_HEIGHT;
    int x = options_x;
    int y = row_top;
    for (int width : option_widths) {
        pixel_point at{x, y};
        x += gap + width;
        // The gap after the option counts too; reaching the limit exactly does not wrap.
        if (x > wrap_limit) {
            height += SETTINGS_LINE_HEIGHT;
            y += SETTINGS_LINE_HEIGHT;
            at = {options_x, y};
            x = options_x + width + gap;
        }
        row.options.push_back(at);
    }
    row.height = height;
    row.lines = height / SETTINGS_LINE_HEIGHT;
    row.title_y = centred_top(row_top, height, title_height);
    row.separator_y = y + SETTINGS_LINE_HEIGHT;
    return row;
}

row_widths settings_row_widths(bool content_taller_than_panel) {
    return content_taller_than_panel ? row_widths{475, 450} : row_widths{490, 465};
}

row_widths profile_row_widths(int row_width, bool content_taller_than_panel) {
    return content_taller_than_panel ? row_widths{row_width - 15, 450} : row_widths{row_width, 465};
}

// Compares the whole locale name, so "en_GB" gets the fallback column here and in option_x_for.
int title_x_for(std::string_view language) {
    return language == "en_US" || language == "de_DE" || language == "fr_FR" ? 30 : 40;
}

int option_x_for(std::string_view language) {
    if (language == "en_US")
        return 150;
    if (language == "de_DE")
        return 180;
    if (language == "fr_FR")
        return 170;
    return 190;
}

}  // namespace hvx::setup
