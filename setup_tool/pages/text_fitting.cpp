#include "setup_tool/pages/text_fitting.h"

#include "setup_tool/layout/erase_painting.h"

#include <wx/stattext.h>
#include <wx/tokenzr.h>

#include <algorithm>

namespace hvx::setup {
namespace {

// Measured line by line from the font itself: a static text's best size can
// still reflect an earlier font while the page is hidden.
wxSize text_extent(wxWindow* window, const wxString& text, const wxFont& font) {
    wxSize total;
    for (const wxString& line : wxSplit(text, '\n', '\0')) {
        int width = 0, height = 0;
        window->GetTextExtent(line.empty() ? wxString(" ") : line, &width, &height, nullptr, nullptr, &font);
        total.x = std::max(total.x, width);
        total.y += height;
    }
    return total;
}

}  // namespace

wxFont bold_caption_font() {
    wxFont font = default_gui_font();
    font.SetPointSize(font.GetPointSize() + 1);
    font.MakeBold();
    return font;
}

wxStaticText* fitted_static_text(wxWindow* parent, const wxString& text, const wxFont& font, int max_width) {
    wxFont fitted = font;
    while (text_extent(parent, text, fitted).x > max_width && fitted.GetPointSize() > SMALLEST_FITTED_POINT_SIZE)
        fitted.SetPointSize(fitted.GetPointSize() - 1);
    // The label is set after the font: a static text keeps the size of the
    // font it was created with otherwise.
    auto* label = new wxStaticText(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    label->SetFont(fitted);
    label->SetLabel(text);
    wxSize measured = text_extent(parent, text, fitted);
    label->SetSize(std::max(measured.x, 1), std::max(label->GetBestSize().y, measured.y));
    return label;
}

}  // namespace hvx::setup
