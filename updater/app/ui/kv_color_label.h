#pragma once
// A label with its own text and background colours that can blink between
// two colours each (the "Do NOT disconnect" warning during an update).

#include <wx/control.h>
#include <wx/timer.h>

namespace hvx::updater {

// Sent to the notification window on each blink tick while a phase is on;
// GetInt() carries the notification message.
wxDECLARE_EVENT(kvEVT_COLOR_LABEL_BLINK, wxCommandEvent);

class CKvColorLabel : public wxControl {
public:
    CKvColorLabel(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = wxALIGN_CENTRE_HORIZONTAL);
    ~CKvColorLabel() override;

    void SetTextColor(const wxColour& colour);
    void SetFlashColors(const wxColour& first, const wxColour& second);
    void SetBackgroundColor(const wxColour& colour);
    void SetFlashBackgroundColors(const wxColour& first, const wxColour& second);
    // Starts (on) or stops text blinking; period codes 0, 1, 2 are 2000,
    // 1000 and 500 ms, other values are milliseconds.
    void Flash(bool on, int period = 2);
    void FlashBackground(bool on, int period = 2);
    void SetNotify(wxWindow* window, int message = 1024);

    // What the next paint uses.
    wxColour CurrentTextColour() const;
    wxColour CurrentBackgroundColour() const;
    bool IsTimerRunning() const { return timer_.IsRunning(); }
    int TimerInterval() const { return timer_.GetInterval(); }
    // One blink step, as the timer does it.
    void Tick();

protected:
    wxSize DoGetBestSize() const override;

private:
    void Restart(int period);
    void OnPaint(wxPaintEvent& event);

    wxColour text_, flashText_[2], background_, flashBackground_[2];
    bool textBlink_ = false, backgroundBlink_ = false;
    bool textPhase_ = false, backgroundPhase_ = false;
    wxTimer timer_;
    wxWindow* notify_ = nullptr;
    int message_ = 1024;
    long style_;
};

}  // namespace hvx::updater
