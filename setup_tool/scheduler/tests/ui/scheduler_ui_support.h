#pragma once
// Driving the schedule windows as a user does: real pointer events through
// the X server, and scripts whose steps run from a timer so that they keep
// going while a modal dialog runs its own loop.

#include "test_support/wx_test_support.h"

#include <functional>
#include <string>
#include <vector>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/window.h>

namespace hvx::setup::testing {

using namespace std::chrono_literals;
using hvx::testing::run_event_loop_for;
using hvx::testing::run_event_loop_until;

// Lets queued events and redraws through; the server needs a moment after a
// press before the pointer moves on, or the press can be lost under load.
inline void settle(std::chrono::milliseconds time = 80ms) { run_event_loop_for(time); }

inline wxPoint on_screen(wxWindow* window, wxPoint client) { return window->ClientToScreen(client); }
inline wxPoint centre_of(wxWindow* window) {
    return window->ClientToScreen(wxPoint(window->GetClientSize().x / 2, window->GetClientSize().y / 2));
}

// Pointer actions; none waits. Outside scripts, `settle` between them; in
// scripts, each action is a step of its own (a step must not run the event
// loop: it may already be running inside a yield).
struct pointer {
    wxUIActionSimulator sim;

    void move(wxWindow* window, wxPoint client) { sim.MouseMove(on_screen(window, client)); }
    void down() { sim.MouseDown(); }
    void up() { sim.MouseUp(); }
    void click(wxWindow* window) {
        sim.MouseMove(centre_of(window));
        sim.MouseClick();
    }
    void click_at(wxWindow* window, wxPoint client, int button = wxMOUSE_BTN_LEFT) {
        sim.MouseMove(on_screen(window, client));
        sim.MouseClick(button);
    }

    // Outside scripts: press at `from`, move through the points, and stay pressed.
    void press_and_move(wxWindow* window, wxPoint from, const std::vector<wxPoint>& through) {
        move(window, from);
        settle(60ms);
        down();
        settle(120ms);
        for (wxPoint p : through) {
            move(window, p);
            settle(40ms);
        }
        settle(60ms);
    }
};

// Steps run one per timer tick; a step returns false to be tried again on
// the next tick (waiting for a dialog to appear). The script keeps running
// inside nested modal loops, because timers fire in every loop.
class step_script {
public:
    using step = std::function<bool()>;

    void add(step s) { steps_.push_back(std::move(s)); }
    // A step before all others (waiting for the window the script drives).
    void first(step s) { steps_.insert(steps_.begin(), std::move(s)); }
    // Steps that need nothing to wait for.
    void then(std::function<void()> action) {
        steps_.push_back([a = std::move(action)] {
            a();
            return true;
        });
    }
    void start(int interval_ms = 150) {
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { tick(); });
        timer_.Start(interval_ms);
    }
    bool finished() const { return next_ >= steps_.size(); }
    std::size_t steps_done() const { return next_; }

    ~step_script() { timer_.Stop(); }

private:
    void tick() {
        if (running_ || finished())
            return;
        running_ = true;
        // A step may open a modal loop (a click that shows a dialog); the
        // next step is marked taken before, so later ticks go on with it.
        const std::size_t index = next_;
        ++next_;
        if (!steps_[index]())
            next_ = index;
        running_ = false;
        if (finished())
            timer_.Stop();
    }

    std::vector<step> steps_;
    std::size_t next_ = 0;
    bool running_ = false;
    wxTimer timer_;
};

// The modal dialog that is shown now and is not `except`, or null.
inline wxDialog* shown_modal(const wxString& title) {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal() && d->GetTitle() == title && d->IsShownOnScreen())
            return d;
    return nullptr;
}

// Ends every modal dialog, so that a failed script cannot hang the test.
inline void end_all_modals() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal())
            d->EndModal(wxID_ABORT);
}

}  // namespace hvx::setup::testing
