/*
 * Exercises real wx windows: the texts and width of the About dialog, the opening and closing of
 * the splash, and the colours and timer of the blinking label. The dialog and the label are mostly
 * read directly after a call. The splash tests mostly run the event loop, and they follow the
 * window through CKvSplashWnd::Current(), which is shared by the whole process. A splash left open
 * would make the next open return 0, so the SplashTest fixture closes it after each test.
 */
#include "test_support/wx_test_support.h"
#include "updater/app/ui/kv_about.h"
#include "updater/app/ui/kv_color_label.h"
#include "updater/app/ui/kv_splash_wnd.h"
#include "updater/app/ui/tests/ui_test_support.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>
#include <wx/stattext.h>
#include <wx/wx.h>

using namespace hvx::updater;
using namespace hvx::updater::testing;
using namespace std::chrono_literals;

namespace {

TEST(AboutDialog, TextsFromTheConfiguration) {
    ProductResources r;
    CAboutDlg about(r.resource, r.config, nullptr);
    EXPECT_EQ(about.GetTitle(), "About Firmware Update");
    EXPECT_EQ(about.FindWindow(CAboutDlg::kIdVersion)->GetLabel(), "Version: 1.824.0.000");
    // Only the beginning of the product and legal texts is compared here; the next test compares
    // them whole.
    EXPECT_TRUE(about.FindWindow(CAboutDlg::kIdProduct)->GetLabel().StartsWith("HVX Cam Firmware Updater"));
    EXPECT_TRUE(about.FindWindow(CAboutDlg::kIdLegal)->GetLabel().StartsWith("Copyright"));
    ASSERT_NE(about.FindWindow(CAboutDlg::kIdIcon), nullptr);
}

// Ids 175 and 178 are blank-padded to 64 and 127 characters: the dialog shows
// the texts, not the padding, and is as wide as they are.
TEST(AboutDialog, ShowsTextsWithoutTheirPadding) {
    ProductResources r;
    std::string product, legal;
    r.config.ProductText(product);
    r.config.LegalNoticeText(legal);
    ASSERT_EQ(product.size(), 64u);  // the padding is there to be trimmed
    CAboutDlg about(r.resource, r.config, nullptr);
    struct Case {
        int id;
        const char* text;
    } cases[] = {
        {CAboutDlg::kIdProduct, "HVX Cam Firmware Updater"},
        {CAboutDlg::kIdLegal, "Copyright (C) Halvex. All rights reserved."},
        {CAboutDlg::kIdVersion, "Version: 1.824.0.000"},
    };
    // Width of the longest text, which the dialog's own width is measured against at the end.
    int widest = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto* label = dynamic_cast<wxStaticText*>(about.FindWindow(c.id));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(std::string(label->GetLabelText().utf8_str()), c.text);
        // Measured with the label's own font. The label must be at least its best size and at most
        // 4 px wider than the text, so a text of 200 px allows a label of up to 204.
        int extent = label->GetTextExtent(c.text).GetWidth();
        widest = std::max(widest, extent);
        EXPECT_LE(label->GetBestSize().GetWidth(), label->GetSize().GetWidth());  // the text fits
        EXPECT_LE(label->GetSize().GetWidth(), extent + 4);                       // and no blank room
    }
    // Icon, texts and OK button with their margins, no more.
    int rest = about.GetClientSize().GetWidth() - widest;
    // With an OK button 80 px wide the limit is 32 + 80 + 60 + 4 = 176 px beside the longest text.
    // Padding left in a label would widen the dialog past it.
    EXPECT_LE(rest, 32 + about.FindWindow(CAboutDlg::kIdOk)->GetSize().GetWidth() + 6 * 10 + 4);
}

class SplashTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so a test that stops early does not leave its splash to the
    // next one.
    void TearDown() override {
        if (auto* splash = CKvSplashWnd::Current())
            splash->wxWindow::Close();
        // Waits for the splash to go, for 2 seconds at most. The short run after it gives wx time
        // for the deferred deletion of top-level windows.
        hvx::testing::run_event_loop_until([] { return CKvSplashWnd::Current() == nullptr; }, 2s);
        hvx::testing::run_event_loop_for(50ms);
    }
    // The tests expect 1 when a splash was opened and 0 when none was. `ms` is the time after
    // which it closes by itself, so 60000 keeps it open while a test works on it.
    int Open(int ms, unsigned bitmap = 109) {
        return CKvSplashWnd::OpenSplash(ms, r.resource.Module(), bitmap, "Product       ", "Legal\nsecond line",
                                        "Version: 1.824.0.000", nullptr);
    }
    ProductResources r;
};

TEST_F(SplashTest, OneAtATimeSizedToBitmapAndBand) {
    ASSERT_EQ(Open(60000), 1);
    CKvSplashWnd* splash = CKvSplashWnd::Current();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->BandHeight(), 4 * 16);
    EXPECT_EQ(Open(60000), 0);  // a second About request does nothing
    EXPECT_EQ(CKvSplashWnd::Current(), splash);
    // Looked at from within the splash's own modal run.
    wxSize client;
    // Queued here and run by the loop below. It uses this function's locals by reference, so that
    // loop has to run it before the test returns; closing the splash at its end is what lets the
    // loop stop.
    wxTheApp->CallAfter([&] {
        hvx::testing::run_event_loop_for(200ms);
        client = splash->GetClientSize();
        EXPECT_EQ(client.GetWidth(), splash->Bitmap().GetWidth());
        EXPECT_EQ(client.GetHeight(), splash->Bitmap().GetHeight() + splash->BandHeight());
        splash->wxWindow::Close();
    });
    EXPECT_TRUE(hvx::testing::run_event_loop_until([] { return CKvSplashWnd::Current() == nullptr; }, 60s));
    // A wxSize starts as 0x0, so this fails if the queued checks never ran and their expectations
    // were never tested.
    EXPECT_NE(client.GetWidth(), 0);
}

// Over the main dialog's modal run, as the About entry opens it: a real
// click on the splash, or a real key, closes it (X events through the
// server, not events handed to the window).
TEST_F(SplashTest, ClosesOnARealClickOrKeyOverAModalDialog) {
    for (bool key : {false, true}) {
        SCOPED_TRACE(key ? "key" : "click");
        wxDialog owner(nullptr, wxID_ANY, "owner", wxPoint(0, 0), wxSize(400, 300));
        bool shown = false, closed = false, done = false;
        // Queued on the owner, so it runs once ShowModal below has started the owner's loop, and
        // the splash then opens over a dialog that is already modal.
        owner.CallAfter([&] {
            ASSERT_EQ(CKvSplashWnd::OpenSplash(60000, r.resource.Module(), 109, "Product", "Legal", "Version",
                                               &owner),
                      1);
            // The inner call takes this pointer by value, because it can run after this lambda and
            // its locals are gone. The test's own variables are taken by reference and live until
            // ShowModal has returned.
            CKvSplashWnd* splash = CKvSplashWnd::Current();
            // Queued behind the splash's modal start: runs inside it.
            wxTheApp->CallAfter([&, splash] {
                shown = hvx::testing::run_event_loop_until([&] { return splash->IsShownOnScreen(); }, 60s);
                hvx::testing::run_event_loop_for(200ms);
                wxUIActionSimulator sim;
                const wxRect rect = splash->GetScreenRect();
                // Aims at the middle of the width and a third of the way down. The key round moves
                // the pointer too: when X's focus follows the pointer, a key goes to the window
                // under it.
                sim.MouseMove(rect.GetPosition() + wxPoint(rect.GetWidth() / 2, rect.GetHeight() / 3));
                hvx::testing::run_event_loop_for(100ms);
                if (key)
                    sim.Char('a');
                else
                    sim.MouseClick();
                closed = hvx::testing::run_event_loop_until([] { return CKvSplashWnd::Current() == nullptr; }, 60s);
                // If the input did not close the splash, it is closed by hand so that the owner
                // can still end. `closed` stays false, so the test fails instead of hanging.
                if (!closed)
                    splash->wxWindow::Close();
                done = true;
            });
        });
        // The owner ends once the splash's window is gone.
        wxTimer end;
        end.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            // A window stays in wxTopLevelWindows until its object is deleted, which can be later
            // than Current() turning null. Waiting for that keeps the owner, its parent, alive
            // until the splash is really gone.
            const bool splashLeft = std::any_of(wxTopLevelWindows.begin(), wxTopLevelWindows.end(),
                                                [](wxWindow* w) { return dynamic_cast<CKvSplashWnd*>(w); });
            if (done && !splashLeft)
                owner.EndModal(0);
        });
        // Must start before ShowModal, which does not return until the timer's handler calls
        // EndModal.
        end.Start(50);
        owner.ShowModal();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(closed) << "the splash stayed open";
    }
}

TEST_F(SplashTest, ClosesOnTimerAndOnClick) {
    // Nothing is sent to this splash: its own 100 ms must close it, well within the 5 seconds
    // allowed.
    ASSERT_EQ(Open(100), 1);
    EXPECT_TRUE(hvx::testing::run_event_loop_until([] { return CKvSplashWnd::Current() == nullptr; }, 5s));

    ASSERT_EQ(Open(60000), 1);
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetEventObject(CKvSplashWnd::Current());
    // ProcessEvent runs the handlers before it returns, so Current() must be null at once, without
    // running the loop.
    CKvSplashWnd::Current()->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(CKvSplashWnd::Current(), nullptr);

    ASSERT_EQ(Open(60000), 1);
    // The event carries no key code, so the splash has to close whatever the key is.
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    CKvSplashWnd::Current()->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(CKvSplashWnd::Current(), nullptr);
}

TEST_F(SplashTest, MissingBitmapShowsNothing) {
    // No splash may be left behind when the bitmap cannot be loaded, and the caller learns of it
    // by the 0.
    EXPECT_EQ(Open(1000, 4242), 0);
    EXPECT_EQ(CKvSplashWnd::Current(), nullptr);
}

TEST(ColorLabel, BlinksBetweenItsColoursAndNotifies) {
    wxFrame frame(nullptr, wxID_ANY, "host");
    auto* label = new CKvColorLabel(&frame, 1057, "Do NOT disconnect device during update.");
    int notified = 0, message = 0;
    // Counts the blink events and keeps the number the last one carried. The handler must be bound
    // before flashing starts.
    frame.Bind(kvEVT_COLOR_LABEL_BLINK, [&](wxCommandEvent& e) {
        ++notified;
        message = e.GetInt();
    });
    label->SetNotify(&frame);
    const wxColour dark(128, 0, 0), red(255, 0, 0);
    label->SetFlashColors(dark, red);
    // The colour before flashing, which Flash(false) has to bring back.
    wxColour plain = label->CurrentTextColour();

    label->Flash(true, 2);
    EXPECT_TRUE(label->IsTimerRunning());
    EXPECT_EQ(label->TimerInterval(), 500);
    EXPECT_EQ(label->CurrentTextColour(), dark);
    // Stepping by hand changes the colour without waiting for the 500 ms timer.
    label->Tick();
    EXPECT_EQ(label->CurrentTextColour(), red);
    // Stops as soon as one blink event has arrived, or after 2 seconds, when `message` would still
    // be 0 and the next line fails.
    hvx::testing::run_event_loop_until([&] { return notified > 0; }, 2s);
    EXPECT_EQ(message, 1024);
    label->Tick();
    EXPECT_EQ(label->CurrentTextColour(), dark);

    label->Flash(false);
    EXPECT_FALSE(label->IsTimerRunning());
    EXPECT_EQ(label->CurrentTextColour(), plain);

    // The second argument is not simply a time in milliseconds: 2 gave 500 above and 0 gives 2000,
    // while 300 is used as it stands. The second call also shows that flashing can be restarted
    // without being stopped first.
    label->Flash(true, 0);
    EXPECT_EQ(label->TimerInterval(), 2000);
    label->Flash(true, 300);
    EXPECT_EQ(label->TimerInterval(), 300);
}

}  // namespace
