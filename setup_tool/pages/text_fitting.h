#pragma once
// Page texts were laid out for a small dialog font; desktop themes often use a
// larger one. A text wider than the room it has gets a smaller font instead of
// running under its neighbours or past the page.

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

// A static text in `font`, at most `max_width` wide if a font down to
// SMALLEST_FITTED_POINT_SIZE points makes it fit; sized to its text.
wxStaticText* fitted_static_text(wxWindow* parent, const wxString& text, const wxFont& font, int max_width);

}  // namespace hvx::setup
