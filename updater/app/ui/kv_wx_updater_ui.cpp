#include "updater/app/ui/kv_wx_updater_ui.h"

#include "updater/app/kv_resource.h"
#include "updater/app/ui/kv_message_box.h"

#include <wx/app.h>
#include <wx/toplevel.h>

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
        if (auto* top = wxDynamicCast(wxTheApp->GetTopWindow(), wxTopLevelWindow)) {
            if (top->IsIconized())
                top->Iconize(false);
            top->Raise();
        }
    });
    return false;  // no main window yet: the later instance reports it
}

int ConsoleUpdaterUi::ShowMessage(int type, const std::string& text, const std::string& details) {
    std::fprintf(stderr, "%s\n", text.c_str());
    if (!details.empty())
        std::fprintf(stderr, "%s\n", details.c_str());
    return type == kMessageQuestion ? 7 : 1;
}

}  // namespace hvx::updater
