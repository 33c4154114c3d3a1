// HVXCamSetupTool's entry point. The command line and the environment are
// checked before the toolkit starts, so --help, --version and their errors
// need no display.
#include "platform/platform.h"
#include "platform/recording/recording_session.h"
#include "setup_tool/app/wxMorraPlayback.h"

#include <cstdio>
#include <string>

// Defines the application object's factory but no main, so the main below can finish its checks
// before it hands over to wxEntry.
wxIMPLEMENT_APP_NO_MAIN(hvx::setup::wxMorraPlayback);

namespace {

const char* const kUsage =
    "usage: HVXCamSetupTool [--record FILE] | --help | --version\n"
    "\n"
    "Opens the setup tool's window: it finds the HVX recorder plugged into this\n"
    "PC, shows its model, firmware, settings, schedule and clock, and writes\n"
    "changes back. hvxcam does the same from the command line.\n"
    "\n"
    "Options:\n"
    "  -h, --help     this text\n"
    "  --version      the program's version\n"
    "  --record FILE  write the traffic with the recorder to FILE\n"
    "\n"
    "HVX_SIM=FOLDER uses the virtual recorders of FOLDER instead of the PC's\n"
    "drives; a FOLDER that does not exist is an error.\n"
    "\n"
    "Exit status: 0 the window was closed, 1 the program could not start (no\n"
    "display, HVX_SIM names no folder), 2 bad usage.\n";

int usage_error(const std::string& problem) {
    std::fprintf(stderr, "HVXCamSetupTool: %s\nTry 'HVXCamSetupTool --help'.\n", problem.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Arguments act strictly in order: "--version --bad" prints the version and returns 0 without
    // reaching the bad option, while "--record F --bad" has already called record_to when it
    // returns 2.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("HVXCamSetupTool %s\n", HVX_KIT_VERSION);
            return 0;
        }
        if (a == "--record") {
            // The next argument is taken as the file whatever it looks like, so "--record --help"
            // records to a file named "--help".
            if (i + 1 >= argc)
                return usage_error("--record needs a file");
            hvx::platform::record_to(argv[++i]);
            continue;
        }
        // A lone "-" or an empty argument counts as an unexpected argument, not as an option.
        return usage_error(a.size() > 1 && a[0] == '-' ? "unknown option '" + a + "'"
                                                       : "unexpected argument '" + a + "'");
    }
    // Checked after the loop, so --help and --version work even with a bad environment. Warnings
    // are printed and start-up goes on; only an error ends it, with status 1.
    const hvx::platform::EnvironmentProblems env = hvx::platform::environment_problems();
    for (const std::string& warning : env.warnings)
        std::fprintf(stderr, "HVXCamSetupTool: warning: %s\n", warning.c_str());
    if (!env.error.empty()) {
        std::fprintf(stderr, "HVXCamSetupTool: %s\n", env.error.c_str());
        return 1;
    }
    return wxEntry(argc, argv);
}
