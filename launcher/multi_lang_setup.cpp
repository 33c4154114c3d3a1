// The launcher's application object and entry point.

#include "launcher/main_frame.h"
#include "launcher/package_location.h"

#include <string>
#include <vector>
#include <wx/wx.h>

namespace hvx::launcher {

namespace {
// The program's arguments as raw bytes: the package name reaches the
// installer exactly as it was typed, whatever the locale.
std::vector<std::string> g_arguments;
}  // namespace

class MultiLangSetup : public wxApp {
public:
    // The command line is read here rather than by wxApp's parser, which would
    // reject a package name that looks like an option.
    bool OnInit() override {
        auto* frame = new wxMainFrame(package_name_from_arguments(g_arguments));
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
    hvx::launcher::g_arguments.assign(argv + 1, argv + argc);
    return wxEntry(argc, argv);
}
