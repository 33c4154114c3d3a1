#pragma once
// One row of a settings page: a title left, two to five options to the
// right (wrapping onto further lines when they do not fit), and a separator
// line below. The row's value is the value of its selected option.

#include "setup_tool/pages/option_item.h"

#include <cstdint>
#include <memory>
#include <vector>
#include <wx/font.h>
#include <wx/string.h>

class wxStaticBitmap;
class wxStaticText;
class wxWindow;

namespace hvx::setup {

// The IDR_LINE separator scaled to `width` x 1 at (x, y) on `panel`.
wxStaticBitmap* create_row_separator(wxWindow* panel, int x, int y, int width);

class option_group {
public:
    // `title` is already translated and may hold a line break.
    option_group(const wxString& title, const wxFont& title_font, std::vector<std::unique_ptr<option_item>> options,
                 int default_index);

    option_group(const option_group&) = delete;
    option_group& operator=(const option_group&) = delete;

    // Creates the options, the title and the separator on `panel` for a row
    // starting at `top`; returns the separator's y, where the next row starts.
    int lay_out(wxWindow* panel, int wrap_limit, int top, int title_x, int options_x, int gap, int separator_width);

    const wxString& title() const { return title_; }
    std::size_t option_count() const { return options_.size(); }
    option_item& option(std::size_t i) const { return *options_[i]; }
    int default_index() const { return default_index_; }
    wxStaticText* title_text() const { return title_text_; }
    wxStaticBitmap* separator() const { return separator_; }
    int lines() const { return lines_; }

    // The first selected option in display order; -1 when none is. The
    // row's value and the choice a byte makes are worked out from this index
    // by the layout logic (settings_layouts.h).
    int selected_index() const;
    // Selects the option at `index` (the others of the row clear).
    void select(int index);
    // Enables or disables the row's radio buttons; labels and selection stay.
    void enable_choices(bool enable);

private:
    wxString title_;
    wxFont title_font_;
    std::vector<std::unique_ptr<option_item>> options_;
    int default_index_;
    wxStaticText* title_text_ = nullptr;
    wxStaticBitmap* separator_ = nullptr;
    int lines_ = 1;
};

}  // namespace hvx::setup
