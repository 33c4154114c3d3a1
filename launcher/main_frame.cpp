/*
 * Builds the launcher window and carries out the whole installation from its OK handler. on_ok
 * finds the open command, builds the argument list, swaps the controls for the status text and
 * then waits for the installer. Failures before the start go through report_no_opener. The
 * handlers end in Close(), and exit_code_ has to be set before that call, because the application
 * reads it while handling the close event.
 */
#include "launcher/main_frame.h"

#include "launcher/install_language.h"
#include "launcher/installer_command.h"
#include "launcher/installer_process.h"
#include "launcher/open_command_lookup.h"
#include "launcher/package_location.h"

#include <cstdio>
#include <filesystem>
#include <wx/combobox.h>
#include <wx/filename.h>

#include "launcher/resources/idr_mainframe.xpm"

namespace hvx::launcher {

namespace {

constexpr int FRAME_WIDTH = 270;
constexpr int FRAME_HEIGHT = 120;
constexpr int PANEL_HEIGHT = 110;
constexpr int STATUS_AREA_HEIGHT = 90;
const wxSize BUTTON_SIZE(75, 24);

wxString from_utf8(std::string_view text) {
    return wxString::FromUTF8(text.data(), text.size());
}

}  // namespace

wxMainFrame::wxMainFrame(std::string package_name)
    : wxFrame(nullptr, wxID_ANY, "HVX Cam Setup Tool Setup", wxDefaultPosition, wxSize(FRAME_WIDTH, FRAME_HEIGHT),
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxCLIP_CHILDREN),
      package_name_(std::move(package_name)) {
    SetIcon(wxICON(IDR_MAINFRAME));

    // The parent window deletes its children, so the raw pointers kept in the members are never
    // deleted here.
    panel_ = new wxPanel(this, wxID_ANY, wxPoint(0, 0), wxSize(FRAME_WIDTH, PANEL_HEIGHT), wxBORDER_NONE);
    panel_->SetBackgroundColour(wxColour(240, 240, 240));

    status_text_ = new wxStaticText(panel_, wxID_STATIC, from_utf8(ENGLISH_STATUS_TEXT));
    status_text_->Hide();

    wxArrayString choices;
    // Entries are added in table order, so the box's selection index can be passed straight to
    // language_for_selection.
    for (const auto& language : install_languages())
        choices.Add(from_utf8(language.choice));
    language_box_ = new wxComboBox(panel_, ID_LANGUAGE_BOX, choices[0], wxPoint(11, 11), wxSize(233, 24), choices,
                                   wxCB_DROPDOWN | wxCB_READONLY);
    language_box_->SetSelection(0);

    ok_button_ = new wxButton(panel_, ID_OK_BUTTON, "OK", wxPoint(88, 47), BUTTON_SIZE);
    cancel_button_ = new wxButton(panel_, ID_CANCEL_BUTTON, "Cancel", wxPoint(170, 47), BUTTON_SIZE);

    Bind(wxEVT_BUTTON, &wxMainFrame::on_ok, this, ID_OK_BUTTON);
    Bind(wxEVT_BUTTON, &wxMainFrame::on_cancel, this, ID_CANCEL_BUTTON);
}

void wxMainFrame::on_ok(wxCommandEvent&) {
    const std::string extension = package_extension(package_name_);
    const open_command_lookup lookup = look_up_open_command(extension);
    const install_language& language = language_for_selection(language_box_->GetSelection());

    // Starts with the lookup's problem, so a failed lookup and a failed build meet in the one
    // check below.
    installer_command command{lookup.problem, {}};
    if (lookup.problem == opener_problem::none) {
        const std::string path = package_path(std::filesystem::current_path().string(), package_name_,
                                              static_cast<char>(wxFileName::GetPathSeparator()));
        command = build_installer_command(lookup.command, path, language);
    }
    if (command.problem != opener_problem::none) {
        report_no_opener(opener_problem_message(command.problem, package_name_, extension));
        return;
    }

    show_status(from_utf8(language.status_text));
    // With the buttons hidden, OK cannot be clicked a second time and Cancel cannot close the
    // frame while the synchronous run dispatches events.
    language_box_->Hide();
    ok_button_->Hide();
    cancel_button_->Hide();
    // Paints the changes at once instead of waiting for the next paint event, since the call below
    // does not return until the installer ends.
    Update();

    // The installer shows its own errors; the exit code tells a script
    // whether it failed.
    installer_exit_code_ = run_installer_and_wait(command.arguments);
    // A negative result means the installer did not start. arguments[0] exists here, because a
    // command without a problem has at least one word.
    if (installer_exit_code_ < 0) {
        exit_code_ = EXIT_NO_OPENER;
        std::fprintf(stderr, "Setup: the installer could not be started: %s\n", command.arguments[0].c_str());
    } else if (installer_exit_code_ != 0) {
        exit_code_ = EXIT_INSTALLER_FAILED;
        std::fprintf(stderr, "Setup: the installer ended with exit code %ld\n", installer_exit_code_);
    }
    Close();
}

void wxMainFrame::on_cancel(wxCommandEvent&) {
    Close();
}

void wxMainFrame::show_status(const wxString& text) {
    status_text_->SetLabel(text);
    // Discards the cached size so that the measurement below fits the new label.
    status_text_->InvalidateBestSize();
    const wxSize size = status_text_->GetBestSize();
    // Centres the text: a label of 150 by 16 pixels goes to x = (270 - 150) / 2 = 60 and y = (90 -
    // 16) / 2 = 37.
    status_text_->SetSize((FRAME_WIDTH - size.x) / 2, (STATUS_AREA_HEIGHT - size.y) / 2, size.x, size.y);
    status_text_->Show();
}

void wxMainFrame::report_no_opener(const std::string& message) {
    exit_code_ = EXIT_NO_OPENER;
    // The box is modal, so the frame closes only after the user has dismissed the message.
    wxMessageBox(from_utf8(message), GetTitle(), wxOK | wxICON_ERROR, this);
    Close();
}

}  // namespace hvx::launcher
