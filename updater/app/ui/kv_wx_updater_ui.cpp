#include "updater/app/ui/kv_wx_updater_ui.h"

#include "updater/app/kv_resource.h"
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
    // Runs on a service thread: only the GUI thread may touch windows.
    if (!wxTheApp)
        return false;
    wxTheApp->CallAfter([] {
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(wxTheApp->GetTopWindow())) {
            if (top->IsIconized())
                top->Iconize(false);
            top->Raise();
        }
    });
    return false;  // no main window yet: the later instance reports it
}

namespace {

// The dialog as start-up drives it. A modeless dialog destroys itself when
// it closes; a modal one is destroyed here after its run.
class WxMainDialog : public MainDialog {
public:
    explicit WxMainDialog(CKvUpdaterDlg* dialog) : dialog_(dialog) {}
    ~WxMainDialog() override {
        if (dialog_ && !dialog_->IsBeingDeleted())
            dialog_->Destroy();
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
        wxEventLoopActivator active(&loop);
        while (dialog_ && !dialog_->Closed()) {
            while (loop.Pending())
                loop.Dispatch();
            loop.DispatchTimeout(50);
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
    return std::make_unique<WxMainDialog>(dialog);
}

int ConsoleUpdaterUi::ShowMessage(int type, const std::string& text, const std::string& details) {
    std::fprintf(stderr, "%s\n", text.c_str());
    if (!details.empty())
        std::fprintf(stderr, "%s\n", details.c_str());
    return type == kMessageQuestion ? 7 : 1;
}

}  // namespace hvx::updater
