/*
 * Turns mouse input on the grid into edits of a private copy of the schedule. A left drag over
 * free slots asks for a new task; a right click on a task highlights it and opens a menu to edit
 * or delete it. Both ways end in store, which writes the range and rebuilds the tools before the
 * repaint. No new drag or menu starts while a drag is under way or the task dialog is open.
 */
#include "setup_tool/scheduler/scheduler_table.h"

#include "setup_tool/layout/erase_painting.h"
#include "setup_tool/scheduler/scheduler_config_dialog.h"

#include <wx/dc.h>

namespace hvx::setup {

// clang-format off
wxBEGIN_EVENT_TABLE(scheduler_table, wxPanel)
    EVT_ERASE_BACKGROUND(scheduler_table::on_erase_background)
    EVT_LEFT_DOWN(scheduler_table::on_left_down)
    EVT_MOTION(scheduler_table::on_motion)
    EVT_LEFT_UP(scheduler_table::on_left_up)
    EVT_RIGHT_DOWN(scheduler_table::on_right_down)
    EVT_MOUSE_CAPTURE_LOST(scheduler_table::on_capture_lost)
    EVT_MENU(scheduler_table::ID_EDIT_TASK, scheduler_table::on_edit_task)
    EVT_MENU(scheduler_table::ID_DELETE_TASK, scheduler_table::on_delete_task)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

constexpr scheduler_slot NEW_TASK{1, 0, 0, 0, 0, 0};
constexpr scheduler_slot NO_TASK{};

}  // namespace

scheduler_table::scheduler_table(wxWindow* dialog, const wxSize& size, const scheduler_model& model)
    : wxPanel(dialog, wxID_ANY, wxDefaultPosition, size, wxNO_BORDER, "panel"),
      working_(model.clone()),
      tools_(scheduler_table_tools::create(model.kind)) {
    SetBackgroundColour(*wxWHITE);
    SetMinSize(size);
    menu_.Append(ID_EDIT_TASK, _("Edit Task"));
    menu_.Append(ID_DELETE_TASK, _("Delete Task"));
    presenter_ = [this](wxMenu& menu, const wxPoint& at) { PopupMenu(&menu, at); };
    tools_->rebuild(*working_);
}

scheduler_table::~scheduler_table() {
    if (HasCapture())
        ReleaseMouse();
    if (task_dialog_)
        task_dialog_->Destroy();
}

void scheduler_table::on_erase_background(wxEraseEvent& event) {
    paint_on_erase(*this, event, [this](wxDC& dc) {
        tools_->draw(dc, drag_ ? &*drag_ : nullptr, highlight_ ? &*highlight_ : nullptr);
    });
}

void scheduler_table::on_left_down(wxMouseEvent& event) {
    const std::uint16_t slot = tools_->slot_at(event.GetPosition());
    if (drag_ || task_dialog_)
        return;
    drag_ = start_drag(*working_, slot);
    if (!drag_)
        return;
    // Capture keeps motion and the release coming when the pointer leaves the panel.
    CaptureMouse();
    Refresh(true);
}

void scheduler_table::on_motion(wxMouseEvent& event) {
    if (!drag_ || task_dialog_)
        return;
    if (move_drag(*drag_, tools_->slot_at(event.GetPosition())))
        Refresh(true);
}

void scheduler_table::on_left_up(wxMouseEvent&) {
    if (!drag_ || task_dialog_)
        return;
    // The capture must go before the modal dialog opens, or the mouse would stay tied to this
    // panel.
    if (HasCapture())
        ReleaseMouse();
    highlight_.reset();
    // drag_ stays set until the dialog has closed, so a repaint in the meantime still shows the
    // dragged cells as selected.
    const scheduler_range dragged = drag_->range();
    if (std::optional<scheduler_slot> value = ask_task(_("Create Task"), _("Create"), NEW_TASK))
        store(*value, dragged);
    drag_.reset();
    Refresh(true);
}

// With the task dialog open the drag is kept, because on_left_up is still waiting for the answer
// and clears it itself.
void scheduler_table::on_capture_lost(wxMouseCaptureLostEvent&) {
    // Another window took the pointer: the drag cannot end with a release here.
    if (!task_dialog_)
        drag_.reset();
    Refresh(true);
}

void scheduler_table::on_right_down(wxMouseEvent& event) {
    const std::uint16_t slot = tools_->slot_at(event.GetPosition());
    if (drag_ || task_dialog_ || slot >= working_->slots.size() || !working_->slots[slot].record)
        return;
    // The menu handlers act on the highlight, so it has to be set before the menu opens.
    highlight_ = find_run(*working_, slot);
    Refresh(true);
    ++menus_shown_;
    presenter_(menu_, event.GetPosition());
}

void scheduler_table::on_edit_task(wxCommandEvent&) {
    if (!highlight_)
        return;
    const scheduler_range task = *highlight_;
    // All slots of a run are equal, so the first one stands for the whole task, also when it
    // wraps.
    if (std::optional<scheduler_slot> value = ask_task(_("Edit Task"), _("OK"), working_->slots[task.first]))
        store(*value, task);
    highlight_.reset();
    Refresh(true);
}

void scheduler_table::on_delete_task(wxCommandEvent&) {
    if (!highlight_)
        return;
    store(NO_TASK, *highlight_);
    highlight_.reset();
    Refresh(true);
}

std::optional<scheduler_slot> scheduler_table::ask_task(const wxString& title, const wxString& confirm,
                                                        const scheduler_slot& initial) {
    task_dialog_ =
        new scheduler_config_dialog(this, confirm, _("Cancel"), title, initial, working_->offered_triggers);
    const int answer = task_dialog_->ShowModal();
    // The value is copied out before the dialog is destroyed, and the pointer is then cleared so
    // that the mouse handlers work again.
    const scheduler_slot value = task_dialog_->value();
    task_dialog_->Destroy();
    task_dialog_ = nullptr;
    if (answer != wxID_OK)
        return std::nullopt;
    return value;
}

// Tasks are runs of equal slots, so a value equal to a neighbouring task's merges the two; that is
// why the whole layout is rebuilt and not just the range.
void scheduler_table::store(const scheduler_slot& value, const scheduler_range& range) {
    apply_range(value, range);
    tools_->rebuild(*working_);
}

}  // namespace hvx::setup
