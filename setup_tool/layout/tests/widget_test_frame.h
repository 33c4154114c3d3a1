#pragma once
// Shared by the widget tests: a shown frame to put widgets on, solid test
// bitmaps, painting a widget into an image through its erase handler, and a
// pointer driven by the UI action simulator.

#include "test_support/wx_test_support.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

namespace hvx::setup::testing {

using namespace std::chrono_literals;

inline wxBitmap solid_bitmap(const wxColour& colour, const wxSize& size = wxSize(60, 40)) {
    wxBitmap bitmap(size, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// What the widget draws when its background is erased, as an image of its size.
inline wxImage paint_to_image(wxWindow& window) {
    wxSize size = window.GetSize();
    wxBitmap target(wxSize(std::max(size.x, 1), std::max(size.y, 1)), 24);
    {
        wxMemoryDC dc(target);
        wxEraseEvent event(window.GetId(), &dc);
        event.SetEventObject(&window);
        window.GetEventHandler()->ProcessEvent(event);
        dc.SelectObject(wxNullBitmap);
    }
    return target.ConvertToImage();
}

inline wxColour pixel(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// Whether some pixel inside `area` satisfies `test` (text is anti-aliased,
// so tests look for a clearly coloured pixel rather than an exact one).
inline bool any_pixel(const wxImage& image, const wxRect& area, const std::function<bool(const wxColour&)>& test) {
    wxRect inside = area.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
    for (int y = inside.GetTop(); y <= inside.GetBottom(); ++y)
        for (int x = inside.GetLeft(); x <= inside.GetRight(); ++x)
            if (test(pixel(image, x, y)))
                return true;
    return false;
}

inline bool bluish(const wxColour& c) { return c.Blue() > 150 && c.Red() < 100 && c.Green() < 100; }
inline bool reddish(const wxColour& c) { return c.Red() > 150 && c.Blue() < 100 && c.Green() < 100; }
inline bool dark(const wxColour& c) { return c.Red() < 100 && c.Green() < 100 && c.Blue() < 100; }

class WidgetFrame : public ::testing::Test {
protected:
    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, "widgets", wxPoint(0, 0), wxSize(700, 400));
        // A frame stretches a lone child over its client area; widgets go on
        // this panel at fixed places instead.
        board_ = new wxPanel(frame_, wxID_ANY);
        sentinel_ = new wxPanel(board_, wxID_ANY, wxPoint(600, 300), wxSize(60, 60));
        sentinel_->Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent& e) {
            ++sentinel_entries_;
            e.Skip();
        });
        frame_->Show();
        ASSERT_TRUE(hvx::testing::run_event_loop_until([this] { return frame_->IsShownOnScreen(); }));
        park_pointer();
    }

    void TearDown() override {
        park_pointer();
        frame_->Destroy();
        hvx::testing::run_event_loop_for(50ms);
    }

    // Somewhere on the board away from every widget under test.
    void park_pointer() {
        pointer_.MouseMove(board_->ClientToScreen(wxPoint(500, 380)));
        hvx::testing::run_event_loop_for(30ms);
    }

    wxPoint centre_of(wxWindow& window) const {
        wxSize size = window.GetSize();
        return window.ClientToScreen(wxPoint(size.x / 2, size.y / 2));
    }

    // Moves onto the sentinel and waits for its enter event: every mouse
    // event sent before has then been handled too. Right after a button
    // release the server's first crossing event can be lost, so the pointer
    // steps off and on again until the sentinel sees it.
    bool settle() {
        hvx::testing::run_event_loop_for(100ms);
        int before = sentinel_entries_;
        for (int attempt = 0; attempt < 5; ++attempt) {
            pointer_.MouseMove(board_->ClientToScreen(wxPoint(560, 200)));
            hvx::testing::run_event_loop_for(50ms);
            pointer_.MouseMove(centre_of(*sentinel_));
            if (hvx::testing::run_event_loop_until([&] { return sentinel_entries_ > before; }, 2s))
                return true;
        }
        return false;
    }

    bool wait_for(const std::function<bool()>& done) { return hvx::testing::run_event_loop_until(done); }

    wxFrame* frame_ = nullptr;
    wxPanel* board_ = nullptr;
    wxPanel* sentinel_ = nullptr;
    int sentinel_entries_ = 0;
    wxUIActionSimulator pointer_;
};

}  // namespace hvx::setup::testing
