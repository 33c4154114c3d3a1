#include "platform/platform.h"
#include "setup_tool/app/wxMainFrame.h"
#include "simulator/sim_folder.h"
#include "test_support/temp_folder.h"
#include "test_support/wx_test_support.h"

#include <gtest/gtest.h>
#include <wx/wx.h>

namespace hvx::setup {
namespace {

using namespace std::chrono_literals;
using hvx::testing::run_event_loop_until;

class MainFrameSpine : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = platform::install(platform::make_virtual_platform(devices.path().string()));
    }
    void TearDown() override {
        if (frame)
            frame->Destroy();
        hvx::testing::run_event_loop_for(50ms);
        platform::install(std::move(previous_));
    }
    void create_frame() {
        frame = new wxMainFrame("HVX Cam Setup Tool", wxSize(660, 586), new wxLocale, 0, platform::current());
        frame->Show();
    }
    std::string plug_recorder(const std::string& name, char letter) {
        sim::SimFolder::CreateOptions o;
        o.description.letter = letter;
        o.letter_given = true;
        return bus.create(name, o);
    }

    hvx::testing::temp_folder devices;
    sim::SimFolder bus{devices.path()};
    wxMainFrame* frame = nullptr;
    std::unique_ptr<platform::Platform> previous_;
};

TEST_F(MainFrameSpine, FrameHasTheToolsTitleSizeAndFixedBorder) {
    create_frame();
    EXPECT_EQ(frame->GetTitle(), "HVX Cam Setup Tool");
    EXPECT_EQ(frame->GetSize(), wxSize(660, 586));
    EXPECT_FALSE(frame->HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(frame->HasFlag(wxMAXIMIZE_BOX));
    EXPECT_EQ(frame->GetName(), "frame");
}

TEST_F(MainFrameSpine, FirstScanFindsARecorderAlreadyPlugged) {
    ASSERT_EQ(plug_recorder("cam", 'E'), "");
    create_frame();
    EXPECT_TRUE(run_event_loop_until([&] { return frame->recorder_module().registry().contains('E'); }));
}

TEST_F(MainFrameSpine, ArrivalAndRemovalNotificationsScanAndCheck) {
    create_frame();
    message_log watcher;
    frame->recorder_module().attach(&watcher);
    watcher.start_worker();

    ASSERT_EQ(plug_recorder("cam", 'F'), "");
    EXPECT_TRUE(run_event_loop_until([&] { return frame->recorder_module().registry().contains('F'); }));
    EXPECT_TRUE(watcher.wait_for(
        [](const logged_message& m) { return m.type == MSG_DRIVE_ARRIVED && payload_letter(m.data) == 'F'; }, 5s));

    ASSERT_EQ(bus.unplug("cam"), "");
    EXPECT_TRUE(run_event_loop_until([&] { return !frame->recorder_module().registry().contains('F'); }));
    EXPECT_TRUE(watcher.wait_for(
        [](const logged_message& m) { return m.type == MSG_RECORDER_GONE && payload_letter(m.data) == 'F'; }, 5s));
    frame->recorder_module().detach(&watcher);
}

}  // namespace
}  // namespace hvx::setup
