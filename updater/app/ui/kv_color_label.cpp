/*
 * Paints a text on a coloured ground and blinks either by swapping two colours. Flash and
 * FlashBackground switch the blinking and share one timer through Restart; Tick flips the phases,
 * asks for a repaint and may post an event to the notification window. OnPaint takes its colours
 * from the two Current functions, so these tell what is on screen after the next paint.
 */
#include "updater/app/ui/kv_color_label.h"

#include <wx/dcclient.h>

#include "updater/app/kv_color_blink.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

namespace hvx::updater {

wxDEFINE_EVENT(kvEVT_COLOR_LABEL_BLINK, wxCommandEvent);

CKvColorLabel::CKvColorLabel(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                             const wxSize& size, long style)
    : wxControl(parent, id, pos, size, wxBORDER_NONE), timer_(this), style_(style) {
    SetLabel(label);
    text_ = flashText_[0] = flashText_[1] = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    background_ = flashBackground_[0] = flashBackground_[1] = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    // wxAutoBufferedPaintDC requires this style. SetInitialSize comes after SetLabel because it
    // measures the label for a size left at its default.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetInitialSize(size);
    Bind(wxEVT_PAINT, &CKvColorLabel::OnPaint, this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
}

CKvColorLabel::~CKvColorLabel() { timer_.Stop(); }

void CKvColorLabel::SetTextColor(const wxColour& colour) {
    text_ = colour;
    Refresh();
}
void CKvColorLabel::SetFlashColors(const wxColour& first, const wxColour& second) {
    flashText_[0] = first;
    flashText_[1] = second;
}
void CKvColorLabel::SetBackgroundColor(const wxColour& colour) {
    background_ = colour;
    Refresh();
}
void CKvColorLabel::SetFlashBackgroundColors(const wxColour& first, const wxColour& second) {
    flashBackground_[0] = first;
    flashBackground_[1] = second;
}
void CKvColorLabel::SetNotify(wxWindow* window, int message) {
    notify_ = window;
    message_ = message;
}

// The last period given counts for both kinds of blinking: stopping one with the default period
// leaves the other running at 500 ms.
void CKvColorLabel::Restart(int period) {
    timer_.Stop();
    if (textBlink_ || backgroundBlink_)
        timer_.Start(BlinkPeriodMs(period));
    Refresh();
}

void CKvColorLabel::Flash(bool on, int period) {
    textBlink_ = on;
    Restart(period);
}

void CKvColorLabel::FlashBackground(bool on, int period) {
    backgroundBlink_ = on;
    Restart(period);
}

// Both phases flip even if one kind is off, so text and ground stay in step. The event goes out
// when the phase turns on, every second tick: once in 1000 ms at a 500 ms period.
void CKvColorLabel::Tick() {
    textPhase_ = !textPhase_;
    backgroundPhase_ = !backgroundPhase_;
    Refresh();
    if (notify_ && ((textBlink_ && textPhase_) || (backgroundBlink_ && backgroundPhase_))) {
        wxCommandEvent event(kvEVT_COLOR_LABEL_BLINK, GetId());
        event.SetInt(message_);
        event.SetEventObject(this);
        // Queued, so the handler runs later from the event loop and not inside Tick.
        wxPostEvent(notify_, event);
    }
}

wxColour CKvColorLabel::CurrentTextColour() const { return textBlink_ ? flashText_[textPhase_ ? 1 : 0] : text_; }

wxColour CKvColorLabel::CurrentBackgroundColour() const {
    return backgroundBlink_ ? flashBackground_[backgroundPhase_ ? 1 : 0] : background_;
}

wxSize CKvColorLabel::DoGetBestSize() const {
    // A label of several lines (the warning with the closing note) is as
    // wide as its widest line and as high as all of them.
    wxClientDC dc(const_cast<CKvColorLabel*>(this));
    dc.SetFont(GetFont());
    wxSize extent = dc.GetMultiLineTextExtent(GetLabel());
    return wxSize(extent.x + 4, extent.y + 4);
}

void CKvColorLabel::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(CurrentBackgroundColour()));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetTextForeground(CurrentTextColour());
    wxRect area = GetClientRect();
    // Without a centre or right bit the text stays at the left, as wxALIGN_LEFT is 0 and cannot be
    // tested.
    int align = wxALIGN_CENTRE_VERTICAL;
    if (style_ & wxALIGN_CENTRE_HORIZONTAL)
        align |= wxALIGN_CENTRE_HORIZONTAL;
    else if (style_ & wxALIGN_RIGHT)
        align |= wxALIGN_RIGHT;
    dc.DrawLabel(GetLabel(), area, align);
}

}  // namespace hvx::updater
