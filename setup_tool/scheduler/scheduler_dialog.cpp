/*
 * Puts the weekly grid under a bar with two picture buttons and decides what becomes of the edits.
 * The grid works on its own copy of the schedule, so nothing reaches the caller's model until the
 * confirm handler copies it back. Clicks and keys take the same path: a button press raises an
 * event, and its handler ends the modal loop with wxID_OK or wxID_CANCEL. The caller's model is
 * held by reference and must outlive the dialog.
 */
#include "setup_tool/scheduler/scheduler_dialog.h"

#include "setup_tool/layout/dialog_keys.h"
#include "setup_tool/layout/erase_painting.h"
#include "setup_tool/layout/layout_Img.h"
#include "setup_tool/layout/layout_ImgButton.h"
#include "setup_tool/resources/bitmap_resources.h"
#include "setup_tool/scheduler/scheduler_table.h"

#include <wx/dcclient.h>
#include <wx/sizer.h>

#include <algorithm>

namespace hvx::setup {

wxDEFINE_EVENT(EVT_SCHEDULER_CONFIRM, wxCommandEvent);
wxDEFINE_EVENT(EVT_SCHEDULER_CANCEL, wxCommandEvent);

namespace {

constexpr int BAR_HEIGHT = 38;
constexpr int BUTTON_STRIP_WIDTH = 200;
constexpr int BUTTON_TEXT_X = 40;
constexpr int BUTTON_TEXT_Y = 10;
constexpr int BUTTON_GAP = 10;

// The width a button caption needs in the bar's caption font, plus the icon's room.
int button_width(wxWindow* window, const wxString& caption) {
    // The font has to match the one the button draws its caption with, or the computed width would
    // not fit the text.
    wxFont font = default_gui_font();
    font.SetUnderlined(true);
    font.MakeBold();
    font.SetPointSize(font.GetPointSize() + 2);
    int width = 0, height = 0;
    window->GetTextExtent(caption, &width, &height, nullptr, nullptr, &font);
    return width + BUTTON_TEXT_X;
}

// `images` picks the picture set: "TICK" loads the _OUT, _OVER and _DOWN bitmaps of
// IDR_SCHEDULE_BUTTON_TICK. `type` is the event the button raises.
layout_ImgButton* image_button(wxWindow* strip, const char* images, const wxString& caption, int x,
                               wxEventType type) {
    const wxString prefix = wxString("IDR_SCHEDULE_BUTTON_") + images;
    return new layout_ImgButton(strip, load_resource_bitmap(prefix + "_OUT"), load_resource_bitmap(prefix + "_OVER"),
                                load_resource_bitmap(prefix + "_DOWN"), wxPoint(x, 0),
                                wxSize(button_width(strip, caption), BAR_HEIGHT), caption, BUTTON_TEXT_X,
                                BUTTON_TEXT_Y, type);
}

}  // namespace

scheduler_dialog::scheduler_dialog(wxWindow* parent, const wxString& title, scheduler_model& recorder_model)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      recorder_model_(recorder_model) {
    const wxBitmap strip_image = load_resource_bitmap("IDR_PAGE_BORDER_TOP");
    // Captions longer than the button strip holds (German "Abbrechen") widen
    // it at the cost of the plain strip beside it; the bar stays 780 wide.
    const int confirm_width = button_width(this, _("OK"));
    const int buttons_width =
        std::max(BUTTON_STRIP_WIDTH, confirm_width + BUTTON_GAP + button_width(this, _("Cancel")));
    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    // With buttons_width 230 the last plain strip shrinks from 180 to 150, and 200 + 200 + 150 +
    // 230 is still 780.
    for (int width : {200, 200, 180 - (buttons_width - BUTTON_STRIP_WIDTH)})
        bar->Add(new layout_Img(this, wxSize(width, BAR_HEIGHT), strip_image));
    auto* buttons = new layout_Img(this, wxSize(buttons_width, BAR_HEIGHT), strip_image);
    confirm_ = image_button(buttons, "TICK", _("OK"), 0, EVT_SCHEDULER_CONFIRM);
    cancel_ = image_button(buttons, "CROSS", _("Cancel"), confirm_width + BUTTON_GAP, EVT_SCHEDULER_CANCEL);
    bar->Add(buttons);

    table_ = new scheduler_table(this, wxSize(TABLE_WIDTH, TABLE_HEIGHT), recorder_model_);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(bar);
    column->Add(table_->tools().build_layout(this, table_), 1, wxEXPAND);
    SetSizerAndFit(column);
    Centre(wxBOTH);

    // Both buttons share one command id, so the event type alone tells confirm from cancel.
    Bind(EVT_SCHEDULER_CONFIRM, &scheduler_dialog::on_confirm, this, layout_ImgButton::COMMAND_ID);
    Bind(EVT_SCHEDULER_CANCEL, &scheduler_dialog::on_cancel, this, layout_ImgButton::COMMAND_ID);
    // The tick is the default button; the skinned buttons are no native
    // wxID_OK and wxID_CANCEL that wx could press on Return and Escape.
    bind_dialog_keys(*this, [this] { confirm_->press(); }, [this] { cancel_->press(); });
}

void scheduler_dialog::on_confirm(wxCommandEvent&) {
    // assign_from accepts only a model of the same kind; the working model starts as a clone of
    // this one, which gives both the same kind.
    recorder_model_.assign_from(table_->working_model());
    EndModal(wxID_OK);
}

void scheduler_dialog::on_cancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

wxDialog* make_scheduler_dialog(wxWindow* parent, const wxString& title, wxLocale*, scheduler_model* model) {
    // A null model and a kind without slots give no dialog, so the caller must check the result
    // before showing it.
    if (!model || !kind_has_schedule(model->kind))
        return nullptr;
    return new scheduler_dialog(parent, title, *model);
}

}  // namespace hvx::setup
