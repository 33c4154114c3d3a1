#include "setup_tool/layout/layout_Banner.h"

#include "setup_tool/layout/erase_painting.h"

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
    Refresh(true);
}

void layout_Banner::set_firmware_text(const wxString& text) {
    firmware_text_ = text;
    Refresh(true);
}

void layout_Banner::set_link_opener(link_opener opener) { open_link_ = std::move(opener); }

void layout_Banner::on_left_up(wxMouseEvent&) {
    if (!link_text_.empty() && open_link_)
        open_link_(link_text_);
}

void layout_Banner::on_erase_background(wxEraseEvent& event) {
    paint_on_erase(*this, event, [this](wxDC& dc) {
        draw_bitmap_at_origin(dc, bitmap_);
        dc.SetFont(default_gui_font());
        dc.SetTextForeground(text_colour_);
        dc.DrawText(labels_[LABEL_VERSION] + version_text_, version_origin_);
        dc.DrawText(link_text_, link_origin_);
        if (!model_text_.empty())
            dc.DrawText(labels_[LABEL_MODEL] + model_text_, info_origin_);
        if (!firmware_text_.empty())
            dc.DrawText(labels_[LABEL_FIRMWARE] + firmware_text_, info_origin_.x,
                        info_origin_.y + INFO_LINE_SPACING);
    });
}

}  // namespace hvx::setup
