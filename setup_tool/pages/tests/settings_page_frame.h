#pragma once
// Shared by the settings and profiles page tests: a shown frame standing in
// for the main window, with a status strip and a sync button, a bridge whose
// sends are captured, and the main window's reaction to a changed radio
// button (update the dependents, mark the page not synced).

#include "platform/platform.h"
#include "setup_tool/layout/layout_ScolledPanel.h"
#include "setup_tool/layout/layout_Status.h"
#include "setup_tool/layout/layout_SyncButton.h"
#include "setup_tool/link/app_module_bridge.h"
#include "setup_tool/link/device_state_record.h"
#include "setup_tool/pages/model_pages.h"
#include "test_support/temp_folder.h"
#include "test_support/wx_test_support.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include <wx/frame.h>
#include <wx/hyperlink.h>
#include <wx/generic/hyperlink.h>
#include <wx/radiobut.h>
#include <wx/uiaction.h>

namespace hvx::setup::testing {

using namespace std::chrono_literals;
using hvx::testing::run_event_loop_for;
using hvx::testing::run_event_loop_until;

// Records what the bridge sends, as it is sent.
class sent_messages : public observer {
public:
    sent_messages() : observer(nullptr, nullptr) {}
    void enqueue(message* m) override {
        sent.push_back({m->type, m->data});
        if (m->release())
            delete m;
    }
    std::vector<std::pair<std::uint32_t, payload>> sent;
};

class page_frame : public ::testing::Test {
protected:
    page_frame()
        : platform_(platform::make_virtual_platform(devices_.path().string())),
          bridge_(*platform_, model_, [](std::uint32_t, const payload&) {}, [this](int box) { boxes_.push_back(box); }) {
        bridge_.attach(&sent_);
    }
    ~page_frame() override { bridge_.detach(&sent_); }

    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, "settings page", wxPoint(0, 0), wxSize(560, 480));
        strip_ = new layout_Status(frame_, wxSize(250, 38), {},
                                   {"DVR Connected", "DVR Disconnected", "No SD Card Detected", "", ""}, 44, 10,
                                   *wxBLACK, 11);
        button_ = new layout_SyncButton(frame_, wxNullBitmap, wxNullBitmap, wxNullBitmap, "", *wxBLACK, 44, 10, {},
                                        {}, 11);
        button_->SetPosition(wxPoint(260, 0));
        frame_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& e) {
            changed_ids_.push_back(e.GetId());
            page_->update_dependents();
            page_->set_status(4);
        });
        frame_->Bind(wxEVT_HYPERLINK, [this](wxHyperlinkEvent& e) { link_ids_.push_back(e.GetId()); });
        frame_->Show();
    }
    void TearDown() override {
        page_.reset();
        frame_->Destroy();
        run_event_loop_for(20ms);
    }

    model_page_context context() { return {frame_, strip_, button_, nullptr, &bridge_, nullptr}; }

    // Builds the page of `id` and shows it, connected, below the strip.
    void show(page_id id) {
        page_ = create_model_page(id, context());
        ASSERT_NE(page_, nullptr);
        panel()->SetSize(0, 40, 510, 384);
        page_->set_status(0);
        page_->activate();
        run_event_loop_for(50ms);
    }
    layout_ScolledPanel* panel() const { return page_->panel(); }

    settings_block collected() const {
        settings_block block = unset_block();
        page_->collect_settings(block);
        return block;
    }

    // Clicks the middle of a window, as a user does, and lets the events run.
    void click(wxWindow* window) {
        ASSERT_TRUE(window->IsShownOnScreen());
        wxUIActionSimulator sim;
        sim.MouseMove(window->GetScreenRect().GetPosition() + window->GetSize() / 2);
        run_event_loop_for(50ms);
        sim.MouseClick();
        run_event_loop_for(100ms);
    }

    std::vector<std::vector<std::uint8_t>> sent_blocks() const {
        std::vector<std::vector<std::uint8_t>> blocks;
        for (const auto& [type, data] : sent_.sent)
            if (type == MSG_WRITE_SETTINGS_BLOCK)
                blocks.emplace_back(data.begin() + record::settings, data.begin() + record::settings + 48);
        return blocks;
    }

    hvx::testing::temp_folder devices_;
    std::unique_ptr<platform::Platform> platform_;
    recorder_data_model model_;
    std::vector<int> boxes_;
    app_module_bridge bridge_;
    sent_messages sent_;
    std::vector<int> changed_ids_;
    std::vector<int> link_ids_;
    wxFrame* frame_ = nullptr;
    layout_Status* strip_ = nullptr;
    layout_SyncButton* button_ = nullptr;
    std::unique_ptr<app_pageSettings> page_;
};

}  // namespace hvx::setup::testing
