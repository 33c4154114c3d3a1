// KvUpdaterApp: the firmware updater program.

#include "platform/platform.h"
#include "platform/recording/recording_session.h"
#include "platform/updater_services.h"
#include "updater/app/kv_application.h"
#include "updater/app/kv_cmd_line.h"
#include "updater/app/ui/kv_wx_updater_ui.h"

#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

class KvUpdaterWxApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// --help, --version and mistakes in the switches are answered before the
// toolkit starts, so they need no display. -1 when the run goes on.
int CheckCommandLine(int argc, char** argv, const std::string& commandLine) {
    using hvx::updater::CKvCmdLineProcessor;
    const std::string name = CKvCmdLineProcessor::ProgramName();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(CKvCmdLineProcessor::HelpText().c_str(), stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("%s %s\n", name.c_str(), HVX_KIT_VERSION);
            return 0;
        }
    }
    const CKvCmdLineProcessor switches(nullptr, commandLine);
    std::string problem;
    if (!switches.UnknownSwitch().empty())
        problem = "unknown option '" + switches.UnknownSwitch() + "'";
    else
        problem = switches.LogFolderProblem();
    if (!problem.empty()) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", name.c_str(), problem.c_str(), name.c_str());
        return 2;
    }
    const hvx::platform::EnvironmentProblems env = hvx::platform::environment_problems();
    for (const std::string& warning : env.warnings)
        std::fprintf(stderr, "%s: warning: %s\n", name.c_str(), warning.c_str());
    if (!env.error.empty()) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), env.error.c_str());
        return 1;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    // The usage text names the program as it is called here.
    // Named without its folder, and without ".exe" where programs carry it.
    std::filesystem::path called = argc > 0 ? argv[0] : "";
    if (called.extension() == ".exe" || called.extension() == ".EXE")
        called.replace_extension();
    std::string program = called.filename().string();
    if (!program.empty())
        hvx::updater::CKvCmdLineProcessor::SetProgramName(program);

    // The switches, without the program's own path (which could contain a
    // switch name) and without --record FILE, which is the kit's and not the
    // updater's own.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--record") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: --record needs a file\n", program.c_str());
                return 2;
            }
            hvx::platform::record_to(argv[++i]);
            continue;
        }
        commandLine += (commandLine.empty() ? "" : " ") + std::string(argv[i]);
    }
    if (int early = CheckCommandLine(argc, argv, commandLine); early >= 0)
        return early;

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
