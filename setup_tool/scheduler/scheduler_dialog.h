#pragma once
// "Schedule Settings": the weekly grid under a skinned bar with a tick
// (confirm) and a cross (cancel). Confirming copies the grid's working model
// into the model it was opened with; cancelling or closing discards it.
// Return confirms, Escape cancels, Tab reaches both buttons.

#include "setup_tool/scheduler/scheduler_model.h"

#include <wx/dialog.h>

class wxLocale;

namespace hvx::setup {

class layout_ImgButton;
class scheduler_table;

wxDECLARE_EVENT(EVT_SCHEDULER_CONFIRM, wxCommandEvent);
wxDECLARE_EVENT(EVT_SCHEDULER_CANCEL, wxCommandEvent);

class scheduler_dialog : public wxDialog {
public:
    scheduler_dialog(wxWindow* parent, const wxString& title, scheduler_model& recorder_model);

    scheduler_table* table() const { return table_; }
    layout_ImgButton* confirm_button() const { return confirm_; }
    layout_ImgButton* cancel_button() const { return cancel_; }

private:
    void on_confirm(wxCommandEvent& event);
    void on_cancel(wxCommandEvent& event);

    scheduler_model& recorder_model_;
    scheduler_table* table_ = nullptr;
    layout_ImgButton* confirm_ = nullptr;
    layout_ImgButton* cancel_ = nullptr;
};

// The main window's schedule dialog factory: a dialog over `model`, or null
// when there is no schedule to edit.
wxDialog* make_scheduler_dialog(wxWindow* parent, const wxString& title, wxLocale* locale, scheduler_model* model);

}  // namespace hvx::setup
