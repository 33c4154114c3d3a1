#pragma once
// Page texts were laid out for a small dialog font; desktop themes often use a
// larger one, and translations run longer than the English. A text wider than
// the room it has first wraps onto the lines it may take, then gets a smaller
// font, and as a last resort is cut short with an ellipsis: it never runs
// under its neighbours or past the page.

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxFont;
class wxStaticText;
class wxWindow;

namespace hvx::setup {

constexpr int SMALLEST_FITTED_POINT_SIZE = 7;
// Room kept between a title and the column after it.
constexpr int TITLE_GAP = 4;

// The GUI font one point larger and bold: the titles of the date-and-time
// and option pages.
wxFont bold_caption_font();

// Width of the widest line and height of all lines of `text`, measured in
// `font` itself: a static text's best size can still reflect an earlier font.
wxSize text_extent(const wxWindow* window, const wxString& text, const wxFont& font);

// `text` broken at spaces into lines no wider than `max_width` in `font`
// where the words allow; the text's own line breaks are kept.
wxString wrap_to_width(const wxWindow* window, const wxString& text, const wxFont& font, int max_width);

// A static text in `font` within `max_width` and at most `max_lines` lines:
// wrapped when that is enough, else in a font down to
// SMALLEST_FITTED_POINT_SIZE points, else cut short. Sized to its text.
wxStaticText* fitted_static_text(wxWindow* parent, const wxString& text, const wxFont& font, int max_width,
                                 int max_lines = 1);

}  // namespace hvx::setup
