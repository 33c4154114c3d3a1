/*
 * Connects the updater's start-up code to a wxWidgets window or, without a display, to stderr.
 * Start-up asks a UI object for a MainDialog and then drives the window through that wrapper,
 * which holds it by weak reference because wxWidgets may delete it first. Creating the window also
 * registers it as the application's top window, which message boxes use as parent and which a
 * raise request from another thread looks up later on the GUI thread.
 */
#include "updater/app/ui/kv_wx_updater_ui.h"

#include "updater/app/kv_resource.h"
#include "updater/app/kv_updater.h"
#include "updater/app/kv_cmd_line.h"
#include "updater/app/ui/kv_headless_dialog.h"
#include "updater/app/ui/kv_message_box.h"
#include "updater/app/ui/kv_updater_dlg.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <cstdio>

namespace hvx::updater {

int WxUpdaterUi::ShowMessage(int type, const std::string& text, const std::string& details) {
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    return hvx::updater::ShowMessage(*app_->Resource(), type, text, details, parent);
}

bool WxUpdaterUi::RaiseMainWindow() {
    // Runs on a service thread: only the GUI thread may touch windows. The
    // answer is given now; the window comes forward on its own thread.
    if (!wxTheApp || !raisable_)
        return false;
    CKvUpdaterApplication* app = app_;
    wxTheApp->CallAfter([app] {
        // Looked up when the queued call runs, not when it was queued: the window may have gone by
        // then, and the cast then gives null.
        auto* top = dynamic_cast<wxTopLevelWindow*>(wxTheApp->GetTopWindow());
        if (!top)
            return;
        if (top->IsIconized())
            top->Iconize(false);
        top->Raise();
        if (app && app->Updater())
            app->Updater()->Log("Another start of the program asked this window to come to the front.");
    });
    return true;
}

namespace {

// The dialog as start-up drives it. A modeless dialog destroys itself when
// it closes; a modal one is destroyed here after its run.
class WxMainDialog : public MainDialog {
public:
    explicit WxMainDialog(CKvUpdaterDlg* dialog) : dialog_(dialog) {}
    ~WxMainDialog() override {
        // Skips a dialog that has already gone or is on its way out, so Destroy is not called
        // twice.
        if (dialog_ && !dialog_->IsBeingDeleted())
            dialog_->Destroy();
        // Destroy only queues the deletion of a top-level window; pumping gives it a chance to
        // happen here.
        PumpMessages();
    }
    void PumpMessages() override {
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_ALL);
        else if (wxTheApp)
            wxTheApp->Yield(true);
    }
    void RunModal() override {
        dialog_->SetModalRun(true);
        dialog_->ShowModal();
    }
    void ShowModeless(bool hidden) override {
        dialog_->SetModalRun(false);
        if (!hidden)
            dialog_->Show();
    }
    bool StartEnabled() const override { return dialog_ && dialog_->StartEnabled(); }
    int DetectionResult() const override { return dialog_ ? dialog_->LastDetectionResult() : 0; }
    void Start() override {
        if (dialog_)
            dialog_->OnStart();
    }
    void Close() override {
        if (dialog_)
            dialog_->CloseAction();
    }
    void RunUntilClosed() override {
        // The window's own loop, left once the window has gone.
        wxEventLoop loop;
        // Makes this the active loop, so PumpMessages yields to it, and restores the previous one
        // on return.
        wxEventLoopActivator active(&loop);
        while (dialog_ && !dialog_->Closed()) {
            while (loop.Pending())
                loop.Dispatch();
            // The 50 ms limit brings control back to the Closed test even when no event arrives.
            loop.DispatchTimeout(50);
            // A hand-written loop gets no idle processing by itself.
            wxTheApp->ProcessIdle();
        }
        PumpMessages();
    }

private:
    wxWeakRef<CKvUpdaterDlg> dialog_;
};

}  // namespace

std::unique_ptr<MainDialog> WxUpdaterUi::CreateMainDialog(CKvUpdaterApplication& app, int layout) {
    auto* dialog = new CKvUpdaterDlg(app, layout);
    if (wxTheApp)
        wxTheApp->SetTopWindow(dialog);
    raisable_ = !app.CmdLine()->Silent();
    return std::make_unique<WxMainDialog>(dialog);
}

std::unique_ptr<MainDialog> ConsoleUpdaterUi::CreateMainDialog(CKvUpdaterApplication& app, int layout) {
    if (!app.CmdLine()->Autostart())
        return nullptr;
    return std::make_unique<KvHeadlessDialog>(app, layout);
}

int ConsoleUpdaterUi::ShowMessage(int type, const std::string& text, const std::string& details) {
    std::fprintf(stderr, "%s\n", text.c_str());
    if (!details.empty())
        std::fprintf(stderr, "%s\n", details.c_str());
    // 7 is the "No" answer; other types return 1.
    return type == kMessageQuestion ? 7 : 1;
}

}  // namespace hvx::updater
