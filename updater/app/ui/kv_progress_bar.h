#pragma once
// The dialog's progress bars, drawn across their whole height: GTK's own
// progress bar draws a trough of the theme's few pixels whatever height it
// is given. The calls are those of wxGauge that the dialog uses.

#include <wx/control.h>

namespace hvx::updater {

class CKvProgressBar : public wxControl {
public:
    CKvProgressBar(wxWindow* parent, wxWindowID id, int range, const wxSize& size);

    void SetRange(int range);
    int GetRange() const { return range_; }
    void SetValue(int value);
    int GetValue() const { return value_; }
    // The filled part's width for the current value, in pixels of `width`.
    int FilledWidth(int width) const;

protected:
    wxSize DoGetBestSize() const override;
    bool AcceptsFocus() const override { return false; }

private:
    void OnPaint(wxPaintEvent& event);

    int range_;
    int value_ = 0;
};

}  // namespace hvx::updater
