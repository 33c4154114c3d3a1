/*
 * Paints a progress bar by hand from a value and a range. The setters keep the range at 1 or more
 * and the value between 0 and the range, so the division in FilledWidth is defined; they ask for a
 * repaint, and OnPaint draws later.
 */
#include "updater/app/ui/kv_progress_bar.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <algorithm>

namespace hvx::updater {

CKvProgressBar::CKvProgressBar(wxWindow* parent, wxWindowID id, int range, const wxSize& size)
    : wxControl(parent, id, wxDefaultPosition, size, wxBORDER_NONE), range_(std::max(range, 1)) {
    // wxAutoBufferedPaintDC in OnPaint requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(wxSize(-1, size.GetHeight()));
    Bind(wxEVT_PAINT, &CKvProgressBar::OnPaint, this);
}

void CKvProgressBar::SetRange(int range) {
    range_ = std::max(range, 1);
    value_ = std::min(value_, range_);
    Refresh();
}

void CKvProgressBar::SetValue(int value) {
    value = std::clamp(value, 0, range_);
    if (value == value_)
        return;
    value_ = value;
    Refresh();
}

int CKvProgressBar::FilledWidth(int width) const {
    // The product is formed in long long so that a large value cannot overflow int. A width of 96
    // with value 5 of 12 gives 480 / 12 = 40 pixels; fractions are dropped.
    return static_cast<int>(static_cast<long long>(width) * value_ / range_);
}

wxSize CKvProgressBar::DoGetBestSize() const { return wxSize(100, 18); }

void CKvProgressBar::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxRect area = GetClientRect();
    // A sunken trough in the window's colours, filled in the selection colour.
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(IsEnabled() ? wxSYS_COLOUR_WINDOW : wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(area);
    const wxRect inner = wxRect(area).Deflate(2);
    const int filled = FilledWidth(inner.GetWidth());
    if (filled > 0) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
        dc.DrawRectangle(inner.GetX(), inner.GetY(), filled, inner.GetHeight());
    }
}

}  // namespace hvx::updater
