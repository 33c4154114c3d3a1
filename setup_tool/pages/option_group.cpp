/*
 * Builds one row of a settings page from wx controls and reads or changes which of its options is
 * chosen. lay_out creates the options and the title, gives their sizes to place_row for the
 * arithmetic, then moves the controls to the positions it returns. The selection is kept only in
 * the radio buttons, so select and enable_choices need lay_out to have run first.
 */
#include "setup_tool/pages/option_group.h"

#include "setup_tool/pages/option_group_layout.h"
#include "setup_tool/pages/text_fitting.h"
#include "setup_tool/resources/bitmap_resources.h"

#include <wx/image.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace hvx::setup {
namespace {

// A long translated title wraps inside its 48-pixel line before it shrinks.
constexpr int TITLE_LINES = 2;

}  // namespace

wxStaticBitmap* create_row_separator(wxWindow* panel, int x, int y, int width) {
    wxBitmap line = load_resource_bitmap("IDR_LINE");
    wxImage image;
    if (line.IsOk()) {
        image = line.ConvertToImage();
    } else {
        // Without the artwork the line keeps its colour rather than vanish.
        image.Create(1, 1);
        image.SetRGB(0, 0, 230, 231, 232);
    }
    image.Rescale(width, 1);
    return new wxStaticBitmap(panel, wxID_ANY, wxBitmap(image), wxPoint(x, y), wxSize(width, 1), 0, "staticBitmap");
}

option_group::option_group(const wxString& title, const wxFont& title_font,
                           std::vector<std::unique_ptr<option_item>> options, int default_index)
    : title_(title), title_font_(title_font), options_(std::move(options)), default_index_(default_index) {}

int option_group::lay_out(wxWindow* panel, int wrap_limit, int top, int title_x, int options_x, int gap,
                          int separator_width) {
    // Options are created and measured before anything is placed, because wrapping depends on
    // their widths. Only the first one starts a radio group, which keeps a choice in this row from
    // clearing another row's.
    std::vector<int> widths;
    for (std::size_t i = 0; i < options_.size(); ++i) {
        options_[i]->create(panel, i == 0);
        widths.push_back(options_[i]->width());
    }
    // The title must end before the options column starts.
    title_text_ = fitted_static_text(panel, title_, title_font_, options_x - title_x - TITLE_GAP, TITLE_LINES);

    row_geometry row = place_row(widths, top, options_x, gap, wrap_limit, title_text_->GetSize().y);
    for (std::size_t i = 0; i < options_.size(); ++i)
        options_[i]->place(row.options[i].x, row.options[i].y);
    title_text_->Move(title_x, row.title_y);
    lines_ = row.lines;
    // Centred within the wrap limit: 490 and 465 give x = (490 - 465) / 2 = 12.
    separator_ = create_row_separator(panel, (wrap_limit - separator_width) / 2, row.separator_y, separator_width);
    return row.separator_y;
}

int option_group::selected_index() const {
    for (std::size_t i = 0; i < options_.size(); ++i)
        if (options_[i]->selected())
            return static_cast<int>(i);
    // Also the answer before lay_out, when the options have no radio buttons yet.
    return -1;
}

// An index outside the row, -1 included, falls back to the default. The default is not checked
// again, so it must be a valid position.
void option_group::select(int index) {
    if (index < 0 || index >= static_cast<int>(options_.size()))
        index = default_index_;
    // wx clears the other buttons of the group and sends no radio event for a change made in code.
    options_[static_cast<std::size_t>(index)]->radio_button()->SetValue(true);
}

void option_group::enable_choices(bool enable) {
    for (const auto& option : options_)
        option->radio_button()->Enable(enable);
}

}  // namespace hvx::setup
