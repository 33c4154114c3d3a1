#pragma once
// The splash About box: the configured bitmap with the product, legal notice
// and version lines below it. It closes itself after its time, or at the
// first mouse click or key press; at most one exists at a time. It runs as
// a modal window of its own: the main dialog's modal run holds the input
// grab, and a window outside it would never see a click or a key.

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <string>
#include <vector>

namespace hvx::updater {

class ResourceModule;

class CKvSplashWnd : public wxDialog {
public:
    static constexpr int kLineHeight = 16;

    // 1 when a splash window was shown, 0 when one is already open or the
    // bitmap cannot be loaded.
    static int OpenSplash(int durationMs, const ResourceModule& module, unsigned bitmapId,
                          const std::string& productText, const std::string& legalText,
                          const std::string& versionText, wxWindow* parent);
    // The splash window that is open, or null.
    static CKvSplashWnd* Current();

    ~CKvSplashWnd() override;
    int BandHeight() const { return bandHeight_; }
    const wxBitmap& Bitmap() const { return bitmap_; }

private:
    CKvSplashWnd(wxWindow* parent, const wxBitmap& bitmap, std::vector<wxString> lines, int durationMs);
    void OnPaint(wxPaintEvent& event);
    void RunModal();
    void Close();

    wxBitmap bitmap_;
    std::vector<wxString> lines_;
    wxFont font_;
    int bandHeight_;
    wxSize largestExtent_;
    wxTimer timer_;
    bool closing_ = false;
    bool modalPending_ = false;
};

}  // namespace hvx::updater
