#pragma once
// A main window on a virtual device bus of its own, with its message boxes
// answered at once (each answer records which box was shown and what the
// status strip said at that moment).

#include "platform/platform.h"
#include "setup_tool/app/wxMainFrame.h"
#include "setup_tool/layout/layout_Banner.h"
#include "setup_tool/layout/layout_Page.h"
#include "setup_tool/layout/layout_ScolledPanel.h"
#include "setup_tool/layout/layout_Status.h"
#include "setup_tool/layout/layout_SyncButton.h"
#include "setup_tool/layout/layout_Tab.h"
#include "setup_tool/pages/app_pageTime.h"
#include "simulator/sim_folder.h"
#include "test_support/temp_folder.h"
#include "test_support/wx_test_support.h"

#include <gtest/gtest.h>
#include <wx/wx.h>

namespace hvx::setup::testing {

using namespace std::chrono_literals;
using hvx::testing::run_event_loop_for;
using hvx::testing::run_event_loop_until;

struct shown_box {
    int index;
    wxString status_while_shown;
};

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = platform::install(platform::make_virtual_platform(devices.path().string()));
    }
    void TearDown() override {
        if (frame)
            frame->Destroy();
        run_event_loop_for(50ms);
        platform::install(std::move(previous_));
    }

    void create_frame(int settings_mode = SETTINGS_MODE_EXPRESS) {
        frame = new wxMainFrame("HVX Cam Setup Tool", wxSize(660, 586), new wxLocale, settings_mode,
                                platform::current());
        frame->message_boxes().set_presenter([this](int index, wxMessageDialog&) {
            boxes.push_back({index, status_text()});
            return int(wxID_OK);
        });
        frame->Show();
    }

    // A recorder of `model` on `letter`, plugged in, with or without its card.
    void plug_recorder(const std::string& name, const std::string& model, char letter = 'E', bool card = true) {
        sim::SimFolder::CreateOptions o;
        o.description.letter = letter;
        o.description.extra["model"] = model;
        o.letter_given = true;
        o.card = card;
        ASSERT_EQ(bus.create(name, o), "");
    }

    wxString status_text() const { return frame->chrome().status_strip->shown_text(); }
    int status_state() const { return frame->chrome().status_strip->state(); }
    layout_Tab* tab(page_tab t) const { return frame->chrome().tabs[t]; }
    layout_Page& shown_page() const { return frame->page(frame->current_page()); }

    bool every_page_in(int state) const {
        for (int id = 0; id < PAGE_COUNT; ++id)
            if (frame->page(id).status_state() != state)
                return false;
        return true;
    }
    bool wait_for_connected() {
        return run_event_loop_until([&] { return every_page_in(0); });
    }

    // What a release of the left button inside the widget does.
    static void click(wxWindow* widget) {
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetEventObject(widget);
        widget->GetEventHandler()->ProcessEvent(down);
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetEventObject(widget);
        widget->GetEventHandler()->ProcessEvent(up);
    }
    void click_tab(page_tab t) { click(tab(t)); }
    // What a click on a radio button does: select it, then tell its parents.
    static void choose(wxRadioButton* button) {
        button->SetValue(true);
        wxCommandEvent selected(wxEVT_RADIOBUTTON, button->GetId());
        selected.SetEventObject(button);
        selected.SetInt(1);
        button->GetEventHandler()->ProcessEvent(selected);
    }
    // The first radio button of the shown page that is not selected.
    wxRadioButton* unselected_option() const {
        for (wxWindow* child : shown_page().panel()->GetChildren())
            if (auto* radio = dynamic_cast<wxRadioButton*>(child); radio && !radio->GetValue())
                return radio;
        return nullptr;
    }
    void click_sync() { click(frame->chrome().sync_button); }

    hvx::testing::temp_folder devices;
    sim::SimFolder bus{devices.path()};
    wxMainFrame* frame = nullptr;
    std::vector<shown_box> boxes;
    std::unique_ptr<platform::Platform> previous_;
};

}  // namespace hvx::setup::testing
