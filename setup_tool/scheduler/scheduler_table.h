#pragma once
// The weekly grid of the schedule dialog: seven day columns, one row per
// slot of the day, drawn from cell bitmaps while its background is erased.
// Dragging over free cells creates a task; a right-click on a task offers
// "Edit Task" and "Delete Task". It edits its own deep copy of the model.

#include "setup_tool/scheduler/scheduler_grid.h"
#include "setup_tool/scheduler/scheduler_table_tools.h"

#include <functional>
#include <memory>
#include <optional>
#include <wx/menu.h>
#include <wx/panel.h>

namespace hvx::setup {

class scheduler_config_dialog;

class scheduler_table : public wxPanel {
public:
    static constexpr int ID_EDIT_TASK = 1007;
    static constexpr int ID_DELETE_TASK = 1008;

    // Shows the popup menu at a point of the table; returns once it is dismissed.
    using menu_presenter = std::function<void(wxMenu& menu, const wxPoint& at)>;

    scheduler_table(wxWindow* dialog, const wxSize& size, const scheduler_model& model);
    ~scheduler_table() override;

    // The edited copy; the dialog assigns it to the recorder's model on confirm.
    scheduler_model& working_model() { return *working_; }
    scheduler_table_tools& tools() { return *tools_; }

    const std::optional<drag_selection>& drag() const { return drag_; }
    const std::optional<scheduler_range>& highlight() const { return highlight_; }
    // The task dialog while it is shown, else null.
    scheduler_config_dialog* open_task_dialog() const { return task_dialog_; }
    int menus_shown() const { return menus_shown_; }
    void set_menu_presenter(menu_presenter presenter) { presenter_ = std::move(presenter); }

private:
    void on_erase_background(wxEraseEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_right_down(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);
    void on_edit_task(wxCommandEvent& event);
    void on_delete_task(wxCommandEvent& event);

    // Shows the task dialog modally; the bytes it confirmed, or none.
    std::optional<scheduler_slot> ask_task(const wxString& title, const wxString& confirm,
                                           const scheduler_slot& initial);
    void store(const scheduler_slot& value, const scheduler_range& range);

    std::unique_ptr<scheduler_model> working_;
    std::unique_ptr<scheduler_table_tools> tools_;
    wxMenu menu_;
    menu_presenter presenter_;
    std::optional<drag_selection> drag_;
    std::optional<scheduler_range> highlight_;
    scheduler_config_dialog* task_dialog_ = nullptr;
    int menus_shown_ = 0;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace hvx::setup
