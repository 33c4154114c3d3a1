/*
 * Measures, wraps and shrinks text so that a static label fits a given width and number of lines.
 * fitted_static_text lays the text out at the current font size, measures it, and retries one
 * point smaller until it fits; at the smallest size it cuts lines with an ellipsis. Measuring uses
 * the parent window with an explicit font, since the label is made only after text and font are
 * settled.
 */
#include "setup_tool/pages/text_fitting.h"

#include "setup_tool/layout/erase_painting.h"

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>

#include <algorithm>

namespace hvx::setup {
namespace {

int line_width(const wxWindow* window, const wxString& line, const wxFont& font) {
    int width = 0, height = 0;
    window->GetTextExtent(line.empty() ? wxString(" ") : line, &width, &height, nullptr, nullptr, &font);
    return width;
}

// The last resort: at most `max_lines` lines, each cut to `max_width` with an
// ellipsis, the last one marked when lines were dropped.
wxString cut_to_room(wxWindow* window, const wxString& wrapped, const wxFont& font, int max_width, int max_lines) {
    // The '\0' argument turns off wxSplit's escape character, so a backslash in the text stays as
    // it is.
    wxArrayString lines = wxSplit(wrapped, '\n', '\0');
    const bool dropped = int(lines.size()) > max_lines;
    if (dropped)
        lines.resize(std::size_t(max_lines));
    wxClientDC dc(window);
    dc.SetFont(font);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        wxString line = lines[i];
        if (dropped && i + 1 == lines.size())
            line += wxString::FromUTF8("\u2026");
        // The mark for dropped lines is added before measuring, so a last line that it makes too
        // wide is cut again.
        if (dc.GetTextExtent(line).x > max_width)
            line = wxControl::Ellipsize(line, dc, wxELLIPSIZE_END, max_width);
        lines[i] = line;
    }
    return wxJoin(lines, '\n', '\0');
}

}  // namespace

wxSize text_extent(const wxWindow* window, const wxString& text, const wxFont& font) {
    wxSize total;
    for (const wxString& line : wxSplit(text, '\n', '\0')) {
        int width = 0, height = 0;
        // A space stands in for an empty line, so a blank line still adds its height.
        window->GetTextExtent(line.empty() ? wxString(" ") : line, &width, &height, nullptr, nullptr, &font);
        total.x = std::max(total.x, width);
        total.y += height;
    }
    return total;
}

wxFont bold_caption_font() {
    wxFont font = default_gui_font();
    font.SetPointSize(font.GetPointSize() + 1);
    font.MakeBold();
    return font;
}

wxString wrap_to_width(const wxWindow* window, const wxString& text, const wxFont& font, int max_width) {
    wxArrayString out;
    for (const wxString& paragraph : wxSplit(text, '\n', '\0')) {
        wxString line;
        for (const wxString& word : wxSplit(paragraph, ' ', '\0')) {
            const wxString longer = line.empty() ? word : line + " " + word;
            // A line is closed only when it already holds something, so a word wider than the
            // limit gets a line of its own and is not split. With a limit of 100, words of 40 and
            // spaces of 5, two words take 85 and a third would make 130, so it starts a new line.
            if (!line.empty() && line_width(window, longer, font) > max_width) {
                out.Add(line);
                line = word;
            } else {
                line = longer;
            }
        }
        out.Add(line);
    }
    return wxJoin(out, '\n', '\0');
}

wxStaticText* fitted_static_text(wxWindow* parent, const wxString& text, const wxFont& font, int max_width,
                                 int max_lines) {
    const int own_lines = int(wxSplit(text, '\n', '\0').size());
    // Never below the text's own line count, so its own breaks cost no lines. When both are equal
    // the text is not wrapped, only shrunk or cut in width.
    max_lines = std::max(max_lines, own_lines);
    wxFont fitted = font;
    wxString shown;
    for (;;) {
        // Wrapped anew from the original text each round, because a smaller font can hold more
        // words on a line.
        shown = max_lines > own_lines ? wrap_to_width(parent, text, fitted, max_width) : text;
        const bool fits = int(wxSplit(shown, '\n', '\0').size()) <= max_lines &&
                          text_extent(parent, shown, fitted).x <= max_width;
        if (fits)
            break;
        if (fitted.GetPointSize() <= SMALLEST_FITTED_POINT_SIZE) {
            shown = cut_to_room(parent, shown, fitted, max_width, max_lines);
            break;
        }
        fitted.SetPointSize(fitted.GetPointSize() - 1);
    }
    // The label is set after the font: a static text keeps the size of the
    // font it was created with otherwise.
    auto* label = new wxStaticText(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    label->SetFont(fitted);
    label->SetLabel(shown);
    wxSize measured = text_extent(parent, shown, fitted);
    // The width is kept at 1 or more, and the height takes the larger of the control's best size
    // and the measured lines.
    label->SetSize(std::max(measured.x, 1), std::max(label->GetBestSize().y, measured.y));
    return label;
}

}  // namespace hvx::setup
