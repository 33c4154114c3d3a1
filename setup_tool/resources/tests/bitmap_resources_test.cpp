// The embedded artwork: every resource name the window asks for loads at the
// size its widget is laid out for, and the pieces drawn next to or over one
// another agree on their colours.

#include "setup_tool/resources/bitmap_resources.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

using hvx::setup::load_resource_bitmap;

struct expected_bitmap {
    const char* name;
    int width;
    int height;
    bool opaque = true;  // drawn opaque by its widget: no alpha channel
};

const expected_bitmap kBitmaps[] = {
    // Main window chrome.
    {"IDR_BANNER", 660, 120},
    {"IDR_STATUS_CONNECTED", 250, 38},
    {"IDR_STATUS_DISCONNECTED", 250, 38},
    {"IDR_STATUS_WARNING", 250, 38},
    {"IDR_STATUS_TICK", 250, 38},
    {"IDR_SYNC_OUT", 260, 38},
    {"IDR_SYNC_OVER", 260, 38},
    {"IDR_SYNC_DOWN", 260, 38},
    {"IDR_TAB_TIME_OUT", 120, 120},
    {"IDR_TAB_TIME_OVER", 120, 120},
    {"IDR_TAB_TIME_DOWN", 120, 120},
    {"IDR_TAB_SETTINGS_OUT", 120, 120},
    {"IDR_TAB_SETTINGS_OVER", 120, 120},
    {"IDR_TAB_SETTINGS_DOWN", 120, 120},
    {"IDR_TAB_OPTION_OUT", 120, 120},
    {"IDR_TAB_OPTION_OVER", 120, 120},
    {"IDR_TAB_OPTION_DOWN", 120, 120},
    {"IDR_PAGE_BORDER_TOP", 200, 38},
    {"IDR_PAGE_BORDER_LEFT", 15, 15},
    {"IDR_PAGE_BORDER_RIGHT", 15, 15},
    {"IDR_PAGE_BORDER_BOTTOM_LEFT", 15, 15},
    {"IDR_PAGE_BORDER_BOTTOM", 15, 15},
    {"IDR_PAGE_BORDER_BOTTOM_RIGHT", 15, 15},
    {"IDR_LINE", 1, 1},
    {"IDR_MAINFRAME", 32, 32, false},
    // Schedule dialogs: button bar, warning sign, time column, rules, legend.
    {"IDR_SCHEDULE_BUTTON_TICK_OUT", 150, 38},
    {"IDR_SCHEDULE_BUTTON_TICK_OVER", 150, 38},
    {"IDR_SCHEDULE_BUTTON_TICK_DOWN", 150, 38},
    {"IDR_SCHEDULE_BUTTON_CROSS_OUT", 150, 38},
    {"IDR_SCHEDULE_BUTTON_CROSS_OVER", 150, 38},
    {"IDR_SCHEDULE_BUTTON_CROSS_DOWN", 150, 38},
    {"IDR_MBINFO", 32, 32},
    {"IDR_SCHEDULE_TIME_BG", 80, 480},
    {"IDR_SCHEDULE_LINE", 1, 1},
    {"IDR_SCHEDULE_REMARK_TASK", 95, 35},
    {"IDR_SCHEDULE_REMARK_VOX", 11, 11},
    {"IDR_SCHEDULE_REMARK_VIB", 11, 11},
    {"IDR_SCHEDULE_REMARK_MOTION", 11, 11},
    {"IDR_SCHEDULE_REMARK_PIR", 11, 11},
    // Trigger icons drawn over task cells.
    {"IDR_SCHEDULE_SLOT_CFG_VOX", 11, 11},
    {"IDR_SCHEDULE_SLOT_CFG_VIB", 11, 11},
    {"IDR_SCHEDULE_SLOT_CFG_MOTION", 11, 11},
    {"IDR_SCHEDULE_SLOT_CFG_PIR", 11, 11},
    {"IDR_SCHEDULE_SLOT_CFG_VOX_SELECT", 11, 11},
    {"IDR_SCHEDULE_SLOT_CFG_VIB_SELECT", 11, 11},
    {"IDR_SCHEDULE_SLOT_CFG_MOTION_SELECT", 11, 11},
    {"IDR_SCHEDULE_SLOT_CFG_PIR_SELECT", 11, 11},
    // Grid cells, 3-hour slots.
    {"IDR_SCHEDULE_I_SLOT_EMPTY", 100, 60},
    {"IDR_SCHEDULE_I_SLOT_SINGLE", 100, 60},
    {"IDR_SCHEDULE_I_SLOT_START", 100, 60},
    {"IDR_SCHEDULE_I_SLOT_MIDDLE", 100, 60},
    {"IDR_SCHEDULE_I_SLOT_END", 100, 60},
    {"IDR_SCHEDULE_I_SLOT_SINGLE_SELECT", 100, 60},
    {"IDR_SCHEDULE_I_SLOT_START_SELECT", 100, 60},
    {"IDR_SCHEDULE_I_SLOT_MIDDLE_SELECT", 100, 60},
    {"IDR_SCHEDULE_I_SLOT_END_SELECT", 100, 60},
    // Grid cells, 1-hour slots: rows starting a 3-hour band, and the others.
    {"IDR_SCHEDULE_II_SLOT_EMPTY_EDGE", 100, 20},
    {"IDR_SCHEDULE_II_SLOT_SINGLE_EDGE", 100, 20},
    {"IDR_SCHEDULE_II_SLOT_START_EDGE", 100, 20},
    {"IDR_SCHEDULE_II_SLOT_MIDDLE_EDGE", 100, 20},
    {"IDR_SCHEDULE_II_SLOT_END_EDGE", 100, 20},
    {"IDR_SCHEDULE_II_SLOT_SINGLE_SELECT_EDGE", 100, 20},
    {"IDR_SCHEDULE_II_SLOT_START_SELECT_EDGE", 100, 20},
    {"IDR_SCHEDULE_II_SLOT_MIDDLE_SELECT_EDGE", 100, 20},
    {"IDR_SCHEDULE_II_SLOT_END_SELECT_EDGE", 100, 20},
    {"IDR_SCHEDULE_II_SLOT_EMPTY_CENTER", 100, 20},
    {"IDR_SCHEDULE_II_SLOT_SINGLE_CENTER", 100, 20},
    {"IDR_SCHEDULE_II_SLOT_START_CENTER", 100, 20},
    {"IDR_SCHEDULE_II_SLOT_MIDDLE_CENTER", 100, 20},
    {"IDR_SCHEDULE_II_SLOT_END_CENTER", 100, 20},
    {"IDR_SCHEDULE_II_SLOT_SINGLE_SELECT_CENTER", 100, 20},
    {"IDR_SCHEDULE_II_SLOT_START_SELECT_CENTER", 100, 20},
    {"IDR_SCHEDULE_II_SLOT_MIDDLE_SELECT_CENTER", 100, 20},
    {"IDR_SCHEDULE_II_SLOT_END_SELECT_CENTER", 100, 20},
};

wxImage load_image(const std::string& name) {
    wxBitmap bitmap = load_resource_bitmap(name);
    return bitmap.IsOk() ? bitmap.ConvertToImage() : wxImage();
}

struct rgb {
    int r, g, b;
    bool operator==(const rgb&) const = default;
};

rgb pixel(const wxImage& image, int x, int y) {
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

// Edges are anti-aliased by the renderer; a step this small is invisible.
bool close(const rgb& a, const rgb& b) {
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

std::string describe(const rgb& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

void PrintTo(const rgb& c, std::ostream* os) { *os << describe(c); }

double luminance(const rgb& c) { return (0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b) / 255.0; }

TEST(ResourceBitmaps, EveryNameLoadsAtTheSizeItsWidgetExpects) {
    for (const expected_bitmap& expected : kBitmaps) {
        SCOPED_TRACE(expected.name);
        wxBitmap bitmap = load_resource_bitmap(expected.name);
        ASSERT_TRUE(bitmap.IsOk());
        EXPECT_EQ(bitmap.GetWidth(), expected.width);
        EXPECT_EQ(bitmap.GetHeight(), expected.height);
        if (expected.opaque) {
            EXPECT_FALSE(bitmap.ConvertToImage().HasAlpha()) << "a transparent pixel would show what lies behind";
        }
    }
}

TEST(ResourceBitmaps, UnknownNamesGiveAnInvalidBitmap) {
    // Neighbours of real names in the sorted table, and names past either end.
    const char* unknown[] = {"",
                             "IDR_",
                             "IDR_BANNE",
                             "IDR_BANNER_",
                             "IDR_BANNER ",
                             "IDR_SCHEDULE_II_SLOT_EMPTY",  // 1-hour cells exist only as _EDGE and _CENTER
                             "IDR_SCHEDULE_I_SLOT_EMPTY_SELECT",
                             "AAA",
                             "ZZZ"};
    for (const char* name : unknown) {
        SCOPED_TRACE(std::string("\"") + name + "\"");
        EXPECT_FALSE(load_resource_bitmap(name).IsOk());
    }
}

TEST(ResourceBitmaps, RowSeparatorHasTheRuleColour) {
    wxImage line = load_image("IDR_LINE");
    ASSERT_TRUE(line.IsOk());
    EXPECT_EQ(pixel(line, 0, 0), (rgb{230, 231, 232}));
}

// Icons are drawn opaque over the task cell's bar, left to right, 16 pixels
// apart: their outer ring of pixels must be the bar itself, or every icon
// shows as a box.
TEST(ResourceBitmaps, TriggerIconsMeltIntoTheTaskCellsTheyAreDrawnOn) {
    struct placement {
        const char* cell;
        const char* icon_suffix;
        int x, y;   // first icon's origin inside the cell
        int count;  // icons the kind can attach
    };
    const placement placements[] = {
        {"IDR_SCHEDULE_I_SLOT_SINGLE", "", 11, 7, 3},
        {"IDR_SCHEDULE_I_SLOT_START", "", 11, 7, 3},
        {"IDR_SCHEDULE_I_SLOT_SINGLE_SELECT", "_SELECT", 11, 7, 3},
        {"IDR_SCHEDULE_I_SLOT_START_SELECT", "_SELECT", 11, 7, 3},
        {"IDR_SCHEDULE_II_SLOT_SINGLE_EDGE", "", 8, 5, 4},
        {"IDR_SCHEDULE_II_SLOT_SINGLE_CENTER", "", 8, 5, 4},
        {"IDR_SCHEDULE_II_SLOT_START_EDGE", "", 8, 5, 4},
        {"IDR_SCHEDULE_II_SLOT_START_CENTER", "", 8, 5, 4},
        {"IDR_SCHEDULE_II_SLOT_SINGLE_SELECT_EDGE", "_SELECT", 8, 5, 4},
        {"IDR_SCHEDULE_II_SLOT_SINGLE_SELECT_CENTER", "_SELECT", 8, 5, 4},
        {"IDR_SCHEDULE_II_SLOT_START_SELECT_EDGE", "_SELECT", 8, 5, 4},
        {"IDR_SCHEDULE_II_SLOT_START_SELECT_CENTER", "_SELECT", 8, 5, 4},
    };
    const char* triggers[] = {"VOX", "VIB", "MOTION", "PIR"};
    for (const placement& p : placements) {
        wxImage cell = load_image(p.cell);
        ASSERT_TRUE(cell.IsOk()) << p.cell;
        for (int slot = 0; slot < p.count; ++slot) {
            // Any icon may take any place: a task shows only the triggers it uses.
            for (const char* trigger : triggers) {
                if (p.count == 3 && std::string(trigger) == "PIR")
                    continue;
                std::string icon_name = std::string("IDR_SCHEDULE_SLOT_CFG_") + trigger + p.icon_suffix;
                SCOPED_TRACE(icon_name + " at place " + std::to_string(slot) + " of " + p.cell);
                wxImage icon = load_image(icon_name);
                ASSERT_TRUE(icon.IsOk());
                const int ox = p.x + 16 * slot, oy = p.y;
                int mismatches = 0;
                std::string first;
                for (int y = 0; y < icon.GetHeight(); ++y) {
                    for (int x = 0; x < icon.GetWidth(); ++x) {
                        bool ring = x == 0 || y == 0 || x == icon.GetWidth() - 1 || y == icon.GetHeight() - 1;
                        if (!ring)
                            continue;
                        rgb under = pixel(cell, ox + x, oy + y), over = pixel(icon, x, y);
                        if (!close(under, over) && mismatches++ == 0)
                            first = "icon (" + std::to_string(x) + ", " + std::to_string(y) + ") " + describe(over) +
                                    " over " + describe(under);
                    }
                }
                EXPECT_EQ(mismatches, 0) << first;
                // And the glyph is there: something light inside the ring.
                bool glyph = false;
                for (int y = 1; y < icon.GetHeight() - 1 && !glyph; ++y)
                    for (int x = 1; x < icon.GetWidth() - 1 && !glyph; ++x)
                        glyph = luminance(pixel(icon, x, y)) > 0.9;
                EXPECT_TRUE(glyph);
            }
        }
    }
}

// The window stretches these 15 x 15 pieces along the page edge they line;
// anything that is not uniform along the stretch would smear.
TEST(ResourceBitmaps, StretchedFramePiecesAreUniformAlongTheirStretch) {
    struct piece {
        const char* name;
        bool vertical;  // stretched to the page's height (else to its width)
    };
    const piece pieces[] = {{"IDR_PAGE_BORDER_LEFT", true},
                            {"IDR_PAGE_BORDER_RIGHT", true},
                            {"IDR_PAGE_BORDER_BOTTOM", false}};
    for (const piece& p : pieces) {
        SCOPED_TRACE(p.name);
        wxImage image = load_image(p.name);
        ASSERT_TRUE(image.IsOk());
        for (int y = 0; y < image.GetHeight(); ++y) {
            for (int x = 0; x < image.GetWidth(); ++x) {
                rgb reference = p.vertical ? pixel(image, x, 0) : pixel(image, 0, y);
                ASSERT_EQ(pixel(image, x, y), reference) << "at (" << x << ", " << y << ")";
            }
        }
    }
}

// In the page's header row and in the schedule dialog's button bar the header
// strip meets the status strip and the buttons; the buttons are cut off right
// after their caption, so their right edge shows wherever the caption ends.
TEST(ResourceBitmaps, HeaderPiecesMeetTheHeaderStripWithoutASeam) {
    wxImage strip = load_image("IDR_PAGE_BORDER_TOP");
    ASSERT_TRUE(strip.IsOk());
    const char* neighbours[] = {"IDR_STATUS_CONNECTED",       "IDR_STATUS_DISCONNECTED",      "IDR_STATUS_WARNING",
                                "IDR_STATUS_TICK",            "IDR_SYNC_OUT",                 "IDR_SCHEDULE_BUTTON_TICK_OUT",
                                "IDR_SCHEDULE_BUTTON_CROSS_OUT"};
    for (const char* name : neighbours) {
        SCOPED_TRACE(name);
        wxImage image = load_image(name);
        ASSERT_TRUE(image.IsOk());
        ASSERT_EQ(image.GetHeight(), strip.GetHeight());
        // Every column right of the icon is the strip's own column.
        for (int x = 48; x < image.GetWidth(); ++x) {
            for (int y = 0; y < image.GetHeight(); ++y)
                ASSERT_EQ(pixel(image, x, y), pixel(strip, 0, y)) << "at (" << x << ", " << y << ")";
        }
    }
}

// The program writes its texts over these bitmaps in dark colours (black,
// blue, the banner's navy): the ground under them must stay light.
TEST(ResourceBitmaps, GroundUnderTheProgramsTextsStaysLight) {
    struct text_area {
        const char* name;
        int x, y, width, height;
    };
    const text_area areas[] = {
        {"IDR_BANNER", 254, 68, 200, 34},  // version and link lines
        {"IDR_BANNER", 459, 68, 195, 34},  // model and firmware lines
        {"IDR_TAB_TIME_OUT", 12, 90, 90, 20},
        {"IDR_TAB_TIME_OVER", 12, 90, 90, 20},
        {"IDR_TAB_TIME_DOWN", 12, 90, 90, 20},
        {"IDR_TAB_SETTINGS_OUT", 12, 90, 90, 20},
        {"IDR_TAB_SETTINGS_OVER", 12, 90, 90, 20},
        {"IDR_TAB_SETTINGS_DOWN", 12, 90, 90, 20},
        {"IDR_TAB_OPTION_OUT", 12, 90, 90, 20},
        {"IDR_TAB_OPTION_OVER", 12, 90, 90, 20},
        {"IDR_TAB_OPTION_DOWN", 12, 90, 90, 20},
        {"IDR_STATUS_CONNECTED", 44, 8, 206, 22},
        {"IDR_STATUS_DISCONNECTED", 44, 8, 206, 22},
        {"IDR_STATUS_WARNING", 44, 8, 206, 22},
        {"IDR_STATUS_TICK", 44, 8, 206, 22},
        {"IDR_SYNC_OUT", 44, 8, 216, 22},
        {"IDR_SYNC_OVER", 44, 8, 216, 22},
        {"IDR_SYNC_DOWN", 44, 8, 216, 22},
        {"IDR_SCHEDULE_BUTTON_TICK_OUT", 40, 8, 110, 22},
        {"IDR_SCHEDULE_BUTTON_TICK_OVER", 40, 8, 110, 22},
        {"IDR_SCHEDULE_BUTTON_TICK_DOWN", 40, 8, 110, 22},
        {"IDR_SCHEDULE_BUTTON_CROSS_OUT", 40, 8, 110, 22},
        {"IDR_SCHEDULE_BUTTON_CROSS_OVER", 40, 8, 110, 22},
        {"IDR_SCHEDULE_BUTTON_CROSS_DOWN", 40, 8, 110, 22},
        {"IDR_SCHEDULE_TIME_BG", 20, 5, 52, 14},  // "00:00"
        {"IDR_SCHEDULE_TIME_BG", 20, 425, 52, 14},  // "21:00"
    };
    for (const text_area& area : areas) {
        SCOPED_TRACE(area.name);
        wxImage image = load_image(area.name);
        ASSERT_TRUE(image.IsOk());
        ASSERT_LE(area.x + area.width, image.GetWidth());
        ASSERT_LE(area.y + area.height, image.GetHeight());
        double darkest = 1.0;
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x)
                darkest = std::min(darkest, luminance(pixel(image, x, y)));
        EXPECT_GT(darkest, 0.8);
    }
}

}  // namespace
