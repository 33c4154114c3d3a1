// The layout around the weekly grid: day names over the columns, the time
// column left of it, the lines, and the legend under it.

#include "setup_tool/layout/erase_painting.h"
#include "setup_tool/layout/layout_Img.h"
#include "setup_tool/pages/text_fitting.h"
#include "setup_tool/resources/bitmap_resources.h"
#include "setup_tool/scheduler/scheduler_table_tools.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>

namespace hvx::setup {

namespace {

// The width is the time column plus the seven day columns of 100 pixels, 80 + 7 × 100 = 780, so
// these values have to change together.
constexpr int LAYOUT_WIDTH = 780;
constexpr int HEADER_HEIGHT = 35;
constexpr int TIME_COLUMN_WIDTH = 80;
constexpr int LEGEND_HEIGHT = 50;
constexpr int LABEL_GAP = 8;
const wxColour TEXT_GREY(102, 102, 102);
const wxColour LEGEND_BACKGROUND(255, 255, 225);

// Index 0 is Sunday, the leftmost column. wxTRANSLATE only marks a string for the catalogue;
// header() looks the translation up when it builds the labels, so the table does not depend on a
// language being set at start-up.
const char* const DAY_NAMES[DAYS_PER_WEEK] = {wxTRANSLATE("Sunday"),   wxTRANSLATE("Monday"), wxTRANSLATE("Tuesday"),
                                              wxTRANSLATE("Wednesday"), wxTRANSLATE("Thursday"),
                                              wxTRANSLATE("Friday"),   wxTRANSLATE("Saturday")};
// One label for every three hours, in the order time_column() stacks them.
const char* const TIME_LABELS[8] = {"00:00", "03:00", "06:00", "09:00", "12:00", "15:00", "18:00", "21:00"};

// Legend images and labels, by trigger_icon.
const char* const LEGEND_IMAGES[TRIGGER_ICON_COUNT] = {"IDR_SCHEDULE_REMARK_VOX", "IDR_SCHEDULE_REMARK_VIB",
                                                       "IDR_SCHEDULE_REMARK_MOTION", "IDR_SCHEDULE_REMARK_PIR"};
// Indexed by trigger_icon like the images, so both arrays must keep the order voice, vibration,
// motion, PIR. The line break inside a label makes it two rows high, which keeps the legend row
// narrower.
const char* const LEGEND_LABELS[TRIGGER_ICON_COUNT] = {
    wxTRANSLATE("Voice-Trigger\nOption"), wxTRANSLATE("Vibration-Trigger\nOption"),
    wxTRANSLATE("Motion-Trigger\nOption"), wxTRANSLATE("PIR-Trigger\nOption")};

// The size is also set as the minimum size, because that is what a sizer goes by when it gives the
// panel its room. The parent window owns the panel.
wxPanel* plain_panel(wxWindow* parent, const wxSize& size, const wxColour& background) {
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxNO_BORDER, "panel");
    panel->SetBackgroundColour(background);
    panel->SetMinSize(size);
    return panel;
}

// `room` is the width the text has to fit. The legend passes the whole layout width here because
// it does its own shrinking over the complete row.
wxStaticText* grey_text(wxWindow* parent, const wxString& text, const wxFont& font, int room) {
    wxStaticText* label = fitted_static_text(parent, text, font, room);
    label->SetForegroundColour(TEXT_GREY);
    return label;
}

// Stretches the line image to the full layout width. When the image cannot be loaded the control
// stays empty but keeps its size, so nothing below it moves.
wxStaticBitmap* line(wxWindow* parent, int height) {
    wxBitmap pixel = load_resource_bitmap("IDR_SCHEDULE_LINE");
    wxBitmap scaled = pixel.IsOk() ? wxBitmap(pixel.ConvertToImage().Scale(LAYOUT_WIDTH, height)) : wxBitmap();
    auto* bitmap = new wxStaticBitmap(parent, wxID_ANY, scaled, wxDefaultPosition, wxSize(LAYOUT_WIDTH, height), 0,
                                      "staticBitmap");
    bitmap->SetMinSize(wxSize(LAYOUT_WIDTH, height));
    return bitmap;
}

wxPanel* header(wxWindow* parent) {
    wxPanel* panel = plain_panel(parent, wxSize(LAYOUT_WIDTH, HEADER_HEIGHT), *wxWHITE);
    for (int d = 0; d < DAYS_PER_WEEK; ++d) {
        // A name wider than its column gets a smaller font, so neighbours never touch.
        wxStaticText* name = grey_text(panel, wxGetTranslation(DAY_NAMES[d]), default_gui_font(), CELL_WIDTH - 4);
        // Measured after fitting, since a smaller font changes the width that gets centred.
        const int width = name->GetSize().x;
        // Centres the name over its column: a 60-pixel "Monday" (d = 1) lands at 80 + 100 + (100 -
        // 60) / 2 = 200.
        name->Move(TIME_COLUMN_WIDTH + CELL_WIDTH * d + (CELL_WIDTH - width) / 2, 15);
    }
    return panel;
}

// The labels are children of the image panel and sit on top of its background picture.
wxWindow* time_column(wxWindow* parent) {
    auto* panel = new layout_Img(parent, wxSize(TIME_COLUMN_WIDTH, TABLE_HEIGHT), load_resource_bitmap("IDR_SCHEDULE_TIME_BG"));
    panel->SetBackgroundColour(*wxWHITE);
    panel->SetMinSize(wxSize(TIME_COLUMN_WIDTH, TABLE_HEIGHT));
    for (int k = 0; k < 8; ++k) {
        wxStaticText* label = grey_text(panel, TIME_LABELS[k], default_gui_font(), 70);
        // Right-aligned at x = 72, so a 30-pixel label starts at 42. The step of 60 pixels is
        // three hours in both kinds, one 60-pixel row or three of 20, so one column serves both;
        // "09:00" (k = 3) sits at y = 185.
        label->Move(72 - label->GetSize().x, 5 + 60 * k);
    }
    return panel;
}

// The legend's items from the left, each a window and the gap before it.
struct legend_item {
    // Owned by the legend panel, not by this record.
    wxWindow* window;
    int gap_before;
};

// Counts the gap before each item but none after the last one; the caller reserves the right
// margin itself. Widths 60 and 20 with gaps 25 and 30 give 135.
int row_width(const std::vector<legend_item>& items) {
    int width = 0;
    for (const legend_item& item : items)
        width += item.gap_before + item.window->GetSize().x;
    return width;
}

wxPanel* legend(wxWindow* parent, int kind, const scheduler_slot& offered, int gap) {
    wxPanel* panel = plain_panel(parent, wxSize(LAYOUT_WIDTH, LEGEND_HEIGHT), LEGEND_BACKGROUND);
    const std::vector<trigger_icon> triggers = legend_triggers(kind, offered);

    // Long translations shrink together until the row fits the legend.
    wxFont label_font = default_gui_font();
    wxFont caption_font = default_gui_font().Bold();
    std::vector<legend_item> items;
    // The width of a row is known only once its controls exist, so each pass builds the complete
    // row, measures it and, if it is too wide, starts again with smaller fonts.
    for (;;) {
        // Destroy() deletes a child window at once, so the list must be emptied before anything
        // reads it again. On the first pass it is still empty.
        for (const legend_item& item : items)
            item.window->Destroy();
        items.clear();
        wxStaticText* caption = grey_text(panel, _("LEGEND:"), caption_font, LAYOUT_WIDTH);
        items.push_back({caption, 25});
        auto* task = new wxStaticBitmap(panel, wxID_ANY, load_resource_bitmap("IDR_SCHEDULE_REMARK_TASK"),
                                        wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
        items.push_back({task, 30});
        items.push_back({grey_text(panel, _("Recording\nTask"), label_font, LAYOUT_WIDTH), LABEL_GAP});
        for (trigger_icon trigger : triggers) {
            auto* image = new wxStaticBitmap(panel, wxID_ANY, load_resource_bitmap(LEGEND_IMAGES[trigger]),
                                             wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
            items.push_back({image, gap});
            items.push_back({grey_text(panel, wxGetTranslation(LEGEND_LABELS[trigger]), label_font, LAYOUT_WIDTH),
                             LABEL_GAP});
        }
        // A gap is kept free at the right end, so with a gap of 25 the row may take 755 pixels.
        // The second condition guarantees that the loop ends: at the smallest font the row is
        // accepted whatever its width.
        if (row_width(items) <= LAYOUT_WIDTH - gap || label_font.GetPointSize() <= SMALLEST_FITTED_POINT_SIZE)
            break;
        label_font.SetPointSize(label_font.GetPointSize() - 1);
        caption_font.SetPointSize(caption_font.GetPointSize() - 1);
    }
    int x = 0;
    for (const legend_item& item : items) {
        x += item.gap_before;
        const wxSize size = item.window->GetSize();
        // Centred vertically: an item 30 high goes to y = 10. One taller than the legend starts at
        // 0, so its top stays visible.
        item.window->Move(x, std::max(0, (LEGEND_HEIGHT - size.y) / 2));
        x += size.x;
    }
    return panel;
}

}  // namespace

// The controls become children of the dialog, while the nested sizers belong to the returned one,
// which the caller has to attach to a window.
wxSizer* scheduler_table_tools::build_layout_with_gap(wxWindow* dialog, wxWindow* table, int legend_gap) const {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(header(dialog));
    column->Add(line(dialog, 1));
    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    middle->Add(time_column(dialog));
    // Takes up the width left between the time column and the table, which pushes the table to the
    // right edge.
    middle->AddStretchSpacer();
    middle->Add(table);
    // wxEXPAND gives the row the full width, without which the spacer would have nothing to fill;
    // the proportion of 1 hands it any extra height.
    column->Add(middle, 1, wxEXPAND);
    column->Add(line(dialog, 2));
    // offered_ is what the last rebuild() stored, or the default before that, so rebuild() has to
    // come first for the legend to match the model. The legend is built once here and does not
    // follow later rebuilds.
    column->Add(legend(dialog, geometry_.kind, offered_, legend_gap));
    return column;
}

}  // namespace hvx::setup
