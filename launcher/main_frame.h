#pragma once
// The launcher's one window: a language box with OK and Cancel; OK runs the
// installer package through its file type's open command and waits for it.

#include <string>
#include <wx/wx.h>

namespace hvx::launcher {

enum launcher_id : int { ID_OK_BUTTON = 1001, ID_CANCEL_BUTTON = 1002, ID_LANGUAGE_BOX = 1003 };

inline constexpr int EXIT_NO_OPENER = 1;

// Not the setup tool's frame of the same name: the two programs share no code.
class wxMainFrame : public wxFrame {
public:
    explicit wxMainFrame(std::string package_name);

    const std::string& package_name() const { return package_name_; }
    // 0, or EXIT_NO_OPENER when the package could not be opened.
    int exit_code() const { return exit_code_; }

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
    wxPanel* panel_ = nullptr;
    wxStaticText* status_text_ = nullptr;
    wxComboBox* language_box_ = nullptr;
    wxButton* ok_button_ = nullptr;
    wxButton* cancel_button_ = nullptr;
};

}  // namespace hvx::launcher
