/*
 * Lays out and paints the banner's text over its artwork. One layout routine computes the text,
 * place and font of each line afresh, and both the painting and the reported text boxes use it, so
 * they agree. The setters only store a text and ask for a repaint; the erase handler does the
 * drawing.
 */
#include "setup_tool/layout/layout_Banner.h"

#include "setup_tool/layout/erase_painting.h"

#include <algorithm>
#include <wx/utils.h>

namespace hvx::setup {

// clang-format off
wxBEGIN_EVENT_TABLE(layout_Banner, wxPanel)
    EVT_ERASE_BACKGROUND(layout_Banner::on_erase_background)
    EVT_LEFT_UP(layout_Banner::on_left_up)
wxEND_EVENT_TABLE()
// clang-format on

layout_Banner::layout_Banner(wxWindow* parent, const wxSize& size, const wxBitmap& bitmap,
                             const wxString& version_text, const wxString& link_text, const wxColour& text_colour,
                             const wxPoint& version_origin, const wxPoint& link_origin, const wxPoint& info_origin,
                             const std::array<wxString, 3>& labels)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxNO_BORDER, "panel"),
      bitmap_(bitmap),
      version_text_(version_text),
      version_origin_(version_origin),
      link_text_(link_text),
      link_origin_(link_origin),
      info_origin_(info_origin),
      text_colour_(text_colour),
      labels_(labels),
      open_link_([](const wxString& address) { wxLaunchDefaultBrowser(address); }) {}

void layout_Banner::set_model_text(const wxString& text) {
    model_text_ = text;
    // The erase flag matters: the banner draws in its erase handler, so a refresh without it could
    // leave the old text standing.
    Refresh(true);
}

void layout_Banner::set_firmware_text(const wxString& text) {
    firmware_text_ = text;
    Refresh(true);
}

void layout_Banner::set_link_opener(link_opener opener) { open_link_ = std::move(opener); }

// The position is not looked at, so a click anywhere on the banner opens the link. The link text
// itself serves as the address.
void layout_Banner::on_left_up(wxMouseEvent&) {
    if (!link_text_.empty() && open_link_)
        open_link_(link_text_);
}

// Each line keeps to its column: the version and the link end before the
// model and firmware lines, which end inside the banner; a long text gets a
// smaller font. A second line starts no higher than the first one ends,
// whatever the theme's font.
std::vector<layout_Banner::banner_line> layout_Banner::lines() const {
    std::vector<banner_line> out;
    const wxFont font = default_gui_font();
    // The pointer to the line above refers into the vector being filled, so it is read before
    // push_back, which may move the elements.
    auto add = [&](const wxString& text, wxPoint origin, int end_x, const banner_line* above) {
        if (above != nullptr) {
            int width = 0, height = 0;
            GetTextExtent(above->text, &width, &height, nullptr, nullptr, &above->font);
            // If the line above starts at 10 and is 18 high, an origin of 22 is moved down to 28,
            // while one of 30 stays.
            origin.y = std::max(origin.y, above->origin.y + height);
        }
        fitted_line fitted = fit_line(*this, text, font, end_x - origin.x);
        out.push_back({fitted.text, origin, fitted.font});
    };
    const int left_end = info_origin_.x - COLUMN_GAP;
    const int right_end = GetSize().x - COLUMN_GAP;
    add(labels_[LABEL_VERSION] + version_text_, version_origin_, left_end, nullptr);
    add(link_text_, link_origin_, left_end, &out.back());
    const wxPoint firmware_origin(info_origin_.x, info_origin_.y + INFO_LINE_SPACING);
    if (!model_text_.empty())
        add(labels_[LABEL_MODEL] + model_text_, info_origin_, right_end, nullptr);
    // Without a model line the last entry is the link, which stands in the other column, so no
    // line above is passed. The firmware line keeps its fixed place even then.
    if (!firmware_text_.empty())
        add(labels_[LABEL_FIRMWARE] + firmware_text_, firmware_origin, right_end,
            model_text_.empty() ? nullptr : &out.back());
    return out;
}

std::vector<placed_text> layout_Banner::text_boxes() const {
    std::vector<placed_text> out;
    for (const banner_line& line : lines()) {
        wxSize extent;
        // Measures the fitted text in its fitted font, so a shortened or shrunken line gets the
        // box it really fills.
        GetTextExtent(line.text, &extent.x, &extent.y, nullptr, nullptr, &line.font);
        out.push_back({line.text, wxRect(line.origin, extent)});
    }
    return out;
}

void layout_Banner::on_erase_background(wxEraseEvent& event) {
    paint_on_erase(*this, event, [this](wxDC& dc) {
        draw_bitmap_at_origin(dc, bitmap_);
        dc.SetTextForeground(text_colour_);
        for (const banner_line& line : lines()) {
            dc.SetFont(line.font);
            dc.DrawText(line.text, line.origin);
        }
    });
}

}  // namespace hvx::setup
