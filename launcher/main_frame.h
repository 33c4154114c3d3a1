#pragma once
// The launcher's one window: a language box with OK and Cancel; OK runs the
// installer package through its file type's open command and waits for it.

#include <string>
#include <wx/wx.h>

namespace hvx::launcher {

enum launcher_id : int { ID_OK_BUTTON = 1001, ID_CANCEL_BUTTON = 1002, ID_LANGUAGE_BOX = 1003 };

// Nothing was run: no opener for the package, or the installer did not start.
inline constexpr int EXIT_NO_OPENER = 1;
// The installer ran and ended with a non-zero exit code.
inline constexpr int EXIT_INSTALLER_FAILED = 3;

// Not the setup tool's frame of the same name: the two programs share no code.
class wxMainFrame : public wxFrame {
public:
    explicit wxMainFrame(std::string package_name);

    const std::string& package_name() const { return package_name_; }
    // 0, EXIT_NO_OPENER when the package could not be opened or the installer
    // not started, EXIT_INSTALLER_FAILED when the installer reported failure.
    int exit_code() const { return exit_code_; }
    // The installer's own exit code, once it has ended (-1: it did not start).
    long installer_exit_code() const { return installer_exit_code_; }

    wxStaticText* status_text() const { return status_text_; }
    wxComboBox* language_box() const { return language_box_; }
    wxButton* ok_button() const { return ok_button_; }
    wxButton* cancel_button() const { return cancel_button_; }

private:
    void on_ok(wxCommandEvent& event);
    void on_cancel(wxCommandEvent& event);
    void show_status(const wxString& text);
    void report_no_opener(const std::string& message);

    std::string package_name_;
    int exit_code_ = 0;
    long installer_exit_code_ = 0;
    wxPanel* panel_ = nullptr;
    wxStaticText* status_text_ = nullptr;
    wxComboBox* language_box_ = nullptr;
    wxButton* ok_button_ = nullptr;
    wxButton* cancel_button_ = nullptr;
};

}  // namespace hvx::launcher
