/*
 * Drives the real launcher window inside the test process and compares what it shows, what it runs
 * and how it closes. Pressing OK starts the recording script in place of an installer; the press
 * does not return until the script ends, so a timer inspects the window meanwhile and then
 * releases the script. The close handler copies the exit code into the fixture, and the recorded
 * runs show which arguments arrived. Tests that open several frames must clear the fixture's state
 * between them.
 */
#include "launcher/main_frame.h"

#include "launcher/install_language.h"
#include "launcher/package_location.h"
#include "launcher/tests/recording_opener.h"
#include "test_support/wx_test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <wx/combobox.h>
#include <wx/mimetype.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>

namespace hvx::launcher {
namespace {

using testing::recording_opener;
using namespace std::chrono_literals;

std::string utf8(const wxString& text) {
    return text.utf8_string();
}

// Answers every modal dialog at once and keeps the message boxes' texts.
class message_box_catcher : public wxModalDialogHook {
public:
    // The hook works only while registered, so the catcher must exist before the dialog opens and
    // its scope limits which dialogs it answers.
    message_box_catcher() { Register(); }
    ~message_box_catcher() override { Unregister(); }
    std::vector<std::string> messages;

protected:
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
            messages.push_back(utf8(box->GetMessage()));
        else
            messages.push_back("(other dialog)");
        // Any result other than wxID_NONE makes wx skip showing the dialog and return this value
        // from ShowModal, so no test blocks on a box.
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

// What the window showed while the recording script was running.
struct running_view {
    // Each default is the opposite of what a running window should show, so a view that was never
    // filled in cannot pass.
    bool seen = false;
    bool status_shown = false;
    std::string status;
    wxRect status_rect;
    bool box_shown = true;
    bool ok_shown = true;
    bool cancel_shown = true;
};

class LauncherFrame : public ::testing::Test {
protected:
    void SetUp() override {
        // The first call also sets XDG_DATA_HOME, which has to happen before a frame looks up a
        // file type.
        opener().reset();
    }

    static const recording_opener& opener() { return recording_opener::instance(); }

    // A shown frame for the package; remembers how it closed.
    wxMainFrame* open_frame(const std::string& package_name) {
        // Not owned by the fixture: a closed frame destroys itself, so after closing frame_ must
        // not be used until the next open_frame.
        frame_ = new wxMainFrame(package_name);
        frame_->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
            closed_ = true;
            // Read here because the frame still exists during its close event. Skip then passes
            // the event on to the handling that really destroys the window.
            exit_code_ = frame_->exit_code();
            event.Skip();
        });
        frame_->Show();
        frame_->Centre(wxBOTH);
        hvx::testing::run_event_loop_for(100ms);
        return frame_;
    }

    // Looks at the window while the script runs (the installer is waited for
    // inside the OK handler, so this runs from a timer in that wait), then
    // lets the script end.
    void watch_running_view() {
        watcher_ = std::make_unique<wxTimer>();
        watcher_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            // Ticks before the script has started are ignored, and seen keeps later ticks from
            // overwriting the first view.
            if (view_.seen || !opener().running())
                return;
            view_.seen = true;
            view_.status_shown = frame_->status_text()->IsShown();
            view_.status = utf8(frame_->status_text()->GetLabel());
            view_.status_rect = frame_->status_text()->GetRect();
            view_.box_shown = frame_->language_box()->IsShown();
            view_.ok_shown = frame_->ok_button()->IsShown();
            view_.cancel_shown = frame_->cancel_button()->IsShown();
            // Without this the script would wait out its own limit of 200 x 0.05 s = 10 s, and the
            // OK handler with it.
            opener().release();
        });
        watcher_->Start(20);
    }

    // Handles the button event directly, so for OK this comes back only after the installer wait
    // inside the handler. The loop then gives the window up to 5 s to close; a timeout is not
    // reported here, so callers check closed_.
    void press(int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(frame_->FindWindow(id));
        frame_->FindWindow(id)->GetEventHandler()->ProcessEvent(event);
        hvx::testing::run_event_loop_until([this] { return closed_; }, 5s);
    }

    static std::string path_of(const std::string& package_name) {
        return package_path(std::filesystem::current_path().string(), package_name);
    }

    void TearDown() override {
        // Stopped first because its handler uses frame_. Only a frame that never closed is
        // destroyed here, and the short loop lets wx carry out deferred deletions before the next
        // test.
        if (watcher_)
            watcher_->Stop();
        if (!closed_ && frame_)
            frame_->Destroy();
        hvx::testing::run_event_loop_for(20ms);
    }

    wxMainFrame* frame_ = nullptr;
    bool closed_ = false;
    // Stays -1 until a close event arrives, so it cannot be mistaken for a successful 0.
    int exit_code_ = -1;
    running_view view_;
    std::unique_ptr<wxTimer> watcher_;
};

TEST_F(LauncherFrame, StartsInTheLanguageChoiceState) {
    auto* frame = open_frame("HVXCamSetupTool1011.msi");
    EXPECT_EQ(utf8(frame->GetTitle()), "HVX Cam Setup Tool Setup");
    EXPECT_EQ(frame->GetSize(), wxSize(270, 120));
    const long style = frame->GetWindowStyleFlag();
    EXPECT_TRUE(style & wxCAPTION);
    EXPECT_TRUE(style & wxCLOSE_BOX);
    EXPECT_TRUE(style & wxMINIMIZE_BOX);
    EXPECT_FALSE(style & wxRESIZE_BORDER);
    EXPECT_FALSE(style & wxMAXIMIZE_BOX);
    EXPECT_TRUE(frame->GetIcon().IsOk());

    auto* panel = frame->language_box()->GetParent();
    // Created 270 x 110; as the frame's only child it then fills the client area.
    EXPECT_EQ(panel->GetSize(), frame->GetClientSize());
    EXPECT_EQ(panel->GetBackgroundColour(), wxColour(240, 240, 240));

    auto* box = frame->language_box();
    EXPECT_EQ(box->GetId(), 1003);
    EXPECT_EQ(box->GetPosition(), wxPoint(11, 11));
    EXPECT_EQ(box->GetSize().x, 233);
    EXPECT_TRUE(box->HasFlag(wxCB_READONLY));
    // An assertion, since the loop below uses the box's index to read the language table.
    ASSERT_EQ(box->GetCount(), 5u);
    for (unsigned i = 0; i < box->GetCount(); ++i)
        EXPECT_EQ(utf8(box->GetString(i)), install_languages()[i].choice);
    EXPECT_EQ(utf8(box->GetValue()), "English");

    struct button_row {
        wxButton* button;
        int id;
        const char* label;
        wxPoint position;
    };
    for (const auto& b : {button_row{frame->ok_button(), 1001, "OK", {88, 47}},
                          button_row{frame->cancel_button(), 1002, "Cancel", {170, 47}}}) {
        EXPECT_EQ(b.button->GetId(), b.id);
        EXPECT_EQ(utf8(b.button->GetLabel()), b.label);
        EXPECT_EQ(b.button->GetPosition(), b.position);
        EXPECT_EQ(b.button->GetSize().x, 75);
        EXPECT_TRUE(b.button->IsShown());
    }
    EXPECT_FALSE(frame->status_text()->IsShown());
    EXPECT_EQ(utf8(frame->status_text()->GetLabel()), "Installation in progress...");
}

TEST_F(LauncherFrame, EachLanguageRunsTheOpenerWithItsTransformWhileOnlyTheStatusShows) {
    for (int index = 0; index < LANGUAGE_COUNT; ++index) {
        const auto& language = install_languages()[static_cast<std::size_t>(index)];
        SCOPED_TRACE(std::string(language.choice));
        // SetUp runs once per test, not once per language, so earlier runs, the closed flag and
        // the old view are cleared by hand. A closed_ left true would end the wait in press at
        // once.
        opener().reset();
        closed_ = false;
        view_ = {};
        open_frame("HVXCamSetupTool1011.msi");
        // SetSelection sends no event, so the frame has to read the choice when OK is pressed.
        frame_->language_box()->SetSelection(index);
        watch_running_view();
        press(ID_OK_BUTTON);
        watcher_->Stop();

        std::vector<std::string> expected{path_of("HVXCamSetupTool1011.msi")};
        // Index 0 is the package's own language and passes the path alone; the others add one
        // transform argument.
        if (index > 0)
            expected.push_back(transform_argument(language));
        EXPECT_EQ(opener().runs(), std::vector<std::vector<std::string>>{expected});

        // Stops here if the script was never seen running, as the checks below would only compare
        // defaults.
        ASSERT_TRUE(view_.seen);
        EXPECT_TRUE(view_.status_shown);
        EXPECT_EQ(view_.status, language.status_text);
        EXPECT_FALSE(view_.box_shown);
        EXPECT_FALSE(view_.ok_shown);
        EXPECT_FALSE(view_.cancel_shown);
        // Centred in the upper 270 x 90 area.
        EXPECT_EQ(view_.status_rect.x, (270 - view_.status_rect.width) / 2);
        // Integer division rounds down: a label 17 high gives (90 - 17) / 2 = 36.
        EXPECT_EQ(view_.status_rect.y, (90 - view_.status_rect.height) / 2);
        EXPECT_GT(view_.status_rect.width, 0);

        EXPECT_TRUE(closed_);
        EXPECT_EQ(exit_code_, 0);
    }
}

TEST_F(LauncherFrame, ClickingOkWithTheMouseRunsTheInstaller) {
    open_frame("HVXCamSetupTool1011.msi");
    watch_running_view();
    wxUIActionSimulator mouse;
    // The offset lands inside the button, which is 75 wide. The pause lets the pointer move be
    // handled before the click.
    mouse.MouseMove(frame_->ok_button()->GetScreenRect().GetPosition() + wxPoint(20, 10));
    hvx::testing::run_event_loop_for(50ms);
    mouse.MouseClick();
    EXPECT_TRUE(hvx::testing::run_event_loop_until([this] { return closed_; }, 10s));
    EXPECT_TRUE(view_.seen);
    EXPECT_EQ(opener().runs(), (std::vector<std::vector<std::string>>{{path_of("HVXCamSetupTool1011.msi")}}));
}

TEST_F(LauncherFrame, PackageNameReachesTheOpenerAsOneArgumentAndRunsNothingElse) {
    // A shell that interpreted one of the names would create this file, so its absence shows that
    // the name was passed on purely as text.
    const auto injected = opener().folder() / "injected";
    const std::string names[] = {
        "my pkg \"v2\"; touch " + injected.string() + "; echo $HOME 'q' `touch " + injected.string() + "`.msi",
        "Paket für Kamera (2).msi",
        "$(touch " + injected.string() + ").msi",
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        opener().reset();
        closed_ = false;
        view_ = {};
        open_frame(name);
        frame_->language_box()->SetSelection(3);
        watch_running_view();
        press(ID_OK_BUTTON);
        watcher_->Stop();
        EXPECT_EQ(opener().runs(),
                  (std::vector<std::vector<std::string>>{{path_of(name), "TRANSFORMS=\":de-de.mst\""}}));
        EXPECT_FALSE(std::filesystem::exists(injected));
        EXPECT_TRUE(closed_);
    }
}

TEST_F(LauncherFrame, CancelAndTheCloseBoxEndWithoutRunning) {
    open_frame("HVXCamSetupTool1011.msi");
    wxUIActionSimulator mouse;
    mouse.MouseMove(frame_->cancel_button()->GetScreenRect().GetPosition() + wxPoint(20, 10));
    hvx::testing::run_event_loop_for(50ms);
    mouse.MouseClick();
    EXPECT_TRUE(hvx::testing::run_event_loop_until([this] { return closed_; }, 5s));
    EXPECT_EQ(exit_code_, 0);

    // Cleared so that the check after Close sees the second frame's event and not the first one's.
    closed_ = false;
    open_frame("HVXCamSetupTool1011.msi");
    frame_->Close();  // what the close box sends
    // Close handles its event before returning, so no event loop is needed first.
    EXPECT_TRUE(closed_);
    EXPECT_EQ(exit_code_, 0);

    // Gives a wrongly started script time to record itself before the list is checked.
    hvx::testing::run_event_loop_for(100ms);
    EXPECT_TRUE(opener().runs().empty());
}

TEST_F(LauncherFrame, PackageWithoutAnOpenerGivesAnErrorNamingTheExtensionAndRunsNothing) {
    struct row {
        const char* package;
        const char* named;
    };
    std::vector<row> rows{{"HVXCamSetupTool1011.hvxnone", "\".hvxnone\""}, {"HVXCamSetupTool1011", "no file extension"}};
    // ".iso" has a file type on Debian but no opener here: the no-command case.
    std::unique_ptr<wxFileType> iso(wxTheMimeTypesManager->GetFileTypeFromExtension("iso"));
    // The lookup gives null for an unknown extension. The extra row is added only where the type
    // exists without an open command, since that depends on the machine.
    if (iso && iso->GetOpenCommand("x.iso").empty())
        rows.push_back({"disc.iso", "No program is registered to open \".iso\" files"});
    else
        std::cerr << "note: \".iso\" has no file type or has an opener here; the no-command case is not run\n";

    for (const auto& r : rows) {
        SCOPED_TRACE(r.package);
        closed_ = false;
        // Made anew for each package, so the count of one below covers this frame alone.
        message_box_catcher boxes;
        open_frame(r.package);
        press(ID_OK_BUTTON);
        ASSERT_EQ(boxes.messages.size(), 1u);
        EXPECT_NE(boxes.messages[0].find(r.named), std::string::npos) << boxes.messages[0];
        EXPECT_TRUE(closed_);
        EXPECT_EQ(exit_code_, EXIT_NO_OPENER);
    }
    hvx::testing::run_event_loop_for(100ms);
    EXPECT_TRUE(opener().runs().empty());
}

}  // namespace
}  // namespace hvx::launcher
