/*
 * Shows a picture with lines of text below it until a timer, a click, a key or the close box ends
 * it. OpenSplash creates the window and returns at once; RunModal follows from the event loop and
 * destroys the window when the modal run is over. All ways of closing meet in Close, which works
 * out from closing_, modalPending_ and IsModal who has to destroy the window. g_current only
 * observes the open window and does not own it.
 */
#include "updater/app/ui/kv_splash_wnd.h"

#include "updater/app/kv_text.h"
#include "updater/app/ui/kv_ui_resources.h"

#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/tokenzr.h>

namespace hvx::updater {

namespace {
CKvSplashWnd* g_current = nullptr;
}

int CKvSplashWnd::OpenSplash(int durationMs, const ResourceModule& module, unsigned bitmapId,
                             const std::string& productText, const std::string& legalText,
                             const std::string& versionText, wxWindow* parent) {
    if (g_current)
        return 0;
    wxBitmap bitmap = LoadResourceBitmap(module, "BITMAP", bitmapId);
    if (!bitmap.IsOk())
        return 0;
    std::vector<wxString> lines;
    for (const std::string& text : {productText, legalText, versionText}) {
        if (text.empty())
            continue;
        // Blank padding is invisible; it must not widen the window.
        wxStringTokenizer tokens(ToWx(TrimLineEnds(text)), "\n", wxTOKEN_RET_EMPTY_ALL);
        // Empty tokens are kept, so a blank line inside a text still takes its row of kLineHeight
        // pixels: three rows make a band of 48.
        while (tokens.HasMoreTokens())
            lines.push_back(tokens.GetNextToken());
    }
    g_current = new CKvSplashWnd(parent, bitmap, std::move(lines), durationMs);
    return 1;
}

CKvSplashWnd* CKvSplashWnd::Current() { return g_current; }

CKvSplashWnd::CKvSplashWnd(wxWindow* parent, const wxBitmap& bitmap, std::vector<wxString> lines, int durationMs)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxPoint(0, 0), wxSize(10, 10), wxRESIZE_BORDER),
      bitmap_(bitmap),
      lines_(std::move(lines)),
      font_(wxFontInfo(wxSize(0, 14)).Family(wxFONTFAMILY_SWISS).FaceName("MS Shell Dlg").Light()),
      bandHeight_(kLineHeight * static_cast<int>(lines_.size())),
      timer_(this) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetCursor(wxCursor(wxCURSOR_ARROW));
    Hide();
    SetClientSize(bitmap_.GetWidth(), bitmap_.GetHeight() + bandHeight_);
    CentreOnScreen();

    Bind(wxEVT_PAINT, &CKvSplashWnd::OnPaint, this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Close(); });
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN, wxEVT_MIDDLE_DOWN})
        Bind(type, [this](wxMouseEvent&) { Close(); });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent&) { Close(); });
    // The window manager's close box too.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Close(); });
    // The time counts from construction, so the timer can fire before the modal run has begun;
    // RunModal handles that case.
    timer_.StartOnce(durationMs);
    // OpenSplash returns at once; the modal run begins with the next events.
    modalPending_ = true;
    CallAfter(&CKvSplashWnd::RunModal);
}

void CKvSplashWnd::RunModal() {
    modalPending_ = false;
    // Close may have come while the start was pending. The window is then destroyed without being
    // shown modally.
    if (!closing_)
        ShowModal();
    Destroy();
}

CKvSplashWnd::~CKvSplashWnd() {
    timer_.Stop();
    // Close may already have cleared the pointer and a newer splash may have taken its place, so
    // only this window's own entry is removed.
    if (g_current == this)
        g_current = nullptr;
}

void CKvSplashWnd::Close() {
    if (closing_)
        return;
    // Set before anything else, so a click and a timer event that arrive together end the window
    // once.
    closing_ = true;
    timer_.Stop();
    if (g_current == this)
        g_current = nullptr;
    // The modal run (or its pending start) destroys the window.
    if (IsModal())
        EndModal(0);
    else if (!modalPending_)
        Destroy();
}

void CKvSplashWnd::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    wxSize client = GetClientSize();
    dc.SetBackground(wxBrush(wxColour(192, 192, 192)));
    dc.Clear();
    int pictureHeight = std::max(0, client.GetHeight() - bandHeight_);
    if (bitmap_.IsOk() && pictureHeight > 0) {
        // The picture is stretched to the client width and to the height left above the text band,
        // so it also follows a window widened for long text.
        wxImage picture = bitmap_.ConvertToImage().Scale(client.GetWidth(), pictureHeight);
        dc.DrawBitmap(wxBitmap(picture), 0, 0);
    }
    dc.SetFont(font_);
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);

    wxSize needed(0, 0);
    for (const wxString& line : lines_) {
        wxSize extent = dc.GetTextExtent(line);
        needed.x = std::max(needed.x, extent.x);
        needed.y += kLineHeight;
    }
    // The extent only grows from one paint to the next, so a later measurement cannot shrink the
    // window again.
    largestExtent_.IncTo(needed);
    if (largestExtent_.x > client.GetWidth() || largestExtent_.y > bandHeight_) {
        // Grow once to what the texts need, then paint again.
        bandHeight_ = std::max(bandHeight_, largestExtent_.y);
        SetClientSize(std::max(client.GetWidth(), largestExtent_.x), pictureHeight + bandHeight_);
        CentreOnScreen();
        Refresh();
        return;
    }
    int y = pictureHeight;
    for (wxString line : lines_) {
        while (!line.empty() && dc.GetTextExtent(line).x > client.GetWidth())
            line.RemoveLast();
        dc.DrawText(line, 0, y);
        y += kLineHeight;
    }
}

}  // namespace hvx::updater
