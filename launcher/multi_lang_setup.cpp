// The launcher's application object and entry point.

#include "launcher/desktop_session.h"
#include "launcher/main_frame.h"
#include "launcher/package_location.h"
#include "launcher/setup_command_line.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <wx/generic/msgdlgg.h>
#include <wx/wx.h>

namespace hvx::launcher {

namespace {
// The package name exactly as it was typed (raw bytes, whatever the locale).
std::string g_package_name;
// Set when the package is missing: the program only shows this error.
std::string g_missing_package_message;
}  // namespace

class MultiLangSetup : public wxApp {
public:
    // The command line was read by main(); wxApp's parser would reject a
    // package name that looks like an option.
    bool OnInit() override {
        if (!g_missing_package_message.empty()) {
            // Centred on the screen, where the window would have been (the
            // generic box honours wxCENTRE without a window manager).
            wxGenericMessageDialog box(nullptr, wxString::FromUTF8(g_missing_package_message), "HVX Cam Setup Tool Setup",
                                wxOK | wxICON_ERROR | wxCENTRE);
            box.ShowModal();
            return false;
        }
        auto* frame = new wxMainFrame(g_package_name);
        frame->Bind(wxEVT_CLOSE_WINDOW, [this, frame](wxCloseEvent& event) {
            exit_code_ = frame->exit_code();
            event.Skip();
        });
        frame->Show();
        frame->Centre(wxBOTH);
        SetTopWindow(frame);
        return true;
    }

    int OnRun() override {
        const int loop_result = wxApp::OnRun();
        return exit_code_ != 0 ? exit_code_ : loop_result;
    }

private:
    int exit_code_ = 0;
};

}  // namespace hvx::launcher

wxIMPLEMENT_APP_NO_MAIN(hvx::launcher::MultiLangSetup);

int main(int argc, char** argv) {
    using namespace hvx::launcher;
    const setup_command_line command = read_setup_command_line(std::vector<std::string>(argv + 1, argv + argc));
    if (!command.usage_error.empty()) {
        std::fprintf(stderr, "Setup: %s\nTry 'Setup --help'.\n", command.usage_error.c_str());
        return EXIT_SETUP_USAGE;
    }
    if (command.help) {
        std::fputs(SETUP_USAGE_TEXT, stdout);
        return 0;
    }
    if (command.version) {
        std::printf("Setup %s\n", HVX_KIT_VERSION);
        return 0;
    }
    g_package_name = command.package_name;

    // Nothing is run, and no language asked for, without the package.
    std::error_code ec;
    const std::string cwd = std::filesystem::current_path(ec).string();
    const std::string path = package_path(cwd, g_package_name);
    if (!std::filesystem::is_regular_file(path, ec)) {
        g_missing_package_message = missing_package_message(g_package_name, cwd);
        std::fprintf(stderr, "Setup: %s\n", g_missing_package_message.c_str());
        // The box is for a user who started it from the desktop.
        if (hvx::launcher::has_desktop_session())
            wxEntry(argc, argv);
        return EXIT_NO_OPENER;
    }
    return wxEntry(argc, argv);
}
