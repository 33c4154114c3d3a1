#pragma once
// The banner across the top of the main window: the artwork, the version
// line, the maker's link (a click opens it in the default browser) and, while
// a recorder is connected, its model and firmware lines.

#include "setup_tool/layout/placed_text.h"

#include <array>
#include <functional>
#include <vector>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/panel.h>

namespace hvx::setup {

class layout_Banner : public wxPanel {
public:
    enum label_index { LABEL_VERSION = 0, LABEL_MODEL = 1, LABEL_FIRMWARE = 2 };
    // Firmware line sits this far below the model line.
    static constexpr int INFO_LINE_SPACING = 15;
    // Room kept at the end of each column of text.
    static constexpr int COLUMN_GAP = 6;

    // Opens an address; the default is the toolkit's default-browser launcher.
    using link_opener = std::function<void(const wxString&)>;

    layout_Banner(wxWindow* parent, const wxSize& size, const wxBitmap& bitmap, const wxString& version_text,
                  const wxString& link_text, const wxColour& text_colour, const wxPoint& version_origin,
                  const wxPoint& link_origin, const wxPoint& info_origin, const std::array<wxString, 3>& labels);

    // Filled while a recorder is connected, emptied when it goes; an empty
    // text draws no line. Each setter repaints the banner.
    void set_model_text(const wxString& text);
    void set_firmware_text(const wxString& text);
    const wxString& model_text() const { return model_text_; }
    const wxString& firmware_text() const { return firmware_text_; }
    const wxString& link_text() const { return link_text_; }

    // Replaces how the link is opened (tests, or a program without a browser).
    void set_link_opener(link_opener opener);

    // The lines the banner draws, where it draws them.
    std::vector<placed_text> text_boxes() const;

private:
    struct banner_line {
        wxString text;
        wxPoint origin;
        wxFont font;
    };
    std::vector<banner_line> lines() const;

    void on_erase_background(wxEraseEvent& event);
    void on_left_up(wxMouseEvent& event);

    wxBitmap bitmap_;
    wxString version_text_;
    wxPoint version_origin_;
    wxString link_text_;
    wxPoint link_origin_;
    wxString model_text_;
    wxString firmware_text_;
    wxPoint info_origin_;
    wxColour text_colour_;
    std::array<wxString, 3> labels_;
    link_opener open_link_;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace hvx::setup
