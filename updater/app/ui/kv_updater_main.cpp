// KvUpdaterApp: the firmware updater program.

#include "platform/updater_services.h"
#include "updater/app/kv_application.h"
#include "updater/app/ui/kv_wx_updater_ui.h"

#include <wx/app.h>
#include <wx/init.h>

#include <memory>
#include <string>

namespace {

class KvUpdaterWxApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
    // The switches, without the program's own path (which could contain a
    // switch name).
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);

    wxApp::SetInstance(new KvUpdaterWxApp);
    bool gui = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();

    int exitCode;
    {
        hvx::updater::WxUpdaterUi windowUi;
        hvx::updater::ConsoleUpdaterUi consoleUi;
        hvx::updater::UpdaterUi& ui = gui ? static_cast<hvx::updater::UpdaterUi&>(windowUi) : consoleUi;
        hvx::updater::CKvUpdaterApplication app(ui, hvx::platform::updater_services());
        windowUi.Attach(&app);
        exitCode = app.Run(commandLine);
    }
    if (gui) {
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    return exitCode;
}
