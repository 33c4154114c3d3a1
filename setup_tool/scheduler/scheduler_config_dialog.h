#pragma once
// The task dialog: records always, or only when one of the ticked triggers
// fires. Creates a task ("Create Task") or edits one ("Edit Task"). Return
// confirms (unless a button has the focus), Escape cancels.

#include "setup_tool/scheduler/scheduler_task_options.h"

#include <vector>
#include <wx/dialog.h>

class wxCheckBox;
class wxPanel;
class wxRadioButton;
class wxStaticText;

namespace hvx::setup {

class scheduler_config_warning;

class scheduler_config_dialog : public wxDialog {
public:
    static constexpr int ID_RECORD_CHOICE = 1010;

    scheduler_config_dialog(wxWindow* table, const wxString& confirm_label, const wxString& cancel_label,
                            const wxString& title, const scheduler_slot& initial, const scheduler_slot& offered);

    // The edited bytes; meaningful once the dialog ended with wxID_OK.
    const scheduler_slot& value() const { return choice_.value; }
    // The warning while it is shown, else null.
    scheduler_config_warning* open_warning() const { return warning_; }

    wxPanel* panel() const { return panel_; }
    wxRadioButton* always_button() const { return always_; }
    wxRadioButton* triggering_button() const { return triggering_; }
    const std::vector<wxCheckBox*>& check_boxes() const { return boxes_; }
    const std::vector<wxStaticText*>& labels() const { return labels_; }

private:
    void on_record_choice(wxCommandEvent& event);
    void on_confirm(wxCommandEvent& event);
    void enable_options(bool enable);

    task_choice choice_;
    wxPanel* panel_ = nullptr;
    wxRadioButton* always_ = nullptr;
    wxRadioButton* triggering_ = nullptr;
    std::vector<wxCheckBox*> boxes_;
    std::vector<wxStaticText*> labels_;
    scheduler_config_warning* warning_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace hvx::setup
