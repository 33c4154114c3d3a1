/*
 * Asks how one scheduled task should record: always, or only on the triggers ticked. The
 * constructor turns choice_ into controls, one check box and label per offered option, and the
 * handlers carry the user's answers back into it. The boxes, choice_.options and choice_.ticks
 * share one index, so their order must stay the same. Confirming, by button or by key, runs
 * through on_confirm, which may put a warning in between; the caller learns the outcome from the
 * modal result.
 */
#include "setup_tool/scheduler/scheduler_config_dialog.h"

#include "setup_tool/layout/dialog_keys.h"
#include "setup_tool/layout/erase_painting.h"
#include "setup_tool/pages/text_fitting.h"
#include "setup_tool/scheduler/scheduler_config_warning.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace hvx::setup {

// clang-format off
wxBEGIN_EVENT_TABLE(scheduler_config_dialog, wxDialog)
    EVT_RADIOBUTTON(scheduler_config_dialog::ID_RECORD_CHOICE, scheduler_config_dialog::on_record_choice)
    EVT_BUTTON(wxID_OK, scheduler_config_dialog::on_confirm)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// Option labels, by trigger_icon.
const char* const OPTION_LABELS[TRIGGER_ICON_COUNT] = {wxTRANSLATE("Voice-Trigger"), wxTRANSLATE("Vibration-Trigger"),
                                                       wxTRANSLATE("Motion-Trigger"), wxTRANSLATE("PIR-Trigger")};

// Right edge of the room inside the group box.
constexpr int GROUP_INNER_RIGHT = 236;

// Measured in the font passed in, which need not be the one the control has now.
int caption_width(wxWindow* control, const wxFont& font) {
    int width = 0, height = 0;
    control->GetTextExtent(control->GetLabel(), &width, &height, nullptr, nullptr, &font);
    return width;
}

// A control whose translated caption is wider than its room gets a smaller
// font. Measured from the font: GTK keeps the best size of the old font.
void fit_control(wxWindow* control, int room) {
    wxFont font = control->GetFont();
    // What the control needs beside its caption, such as the radio mark. It is taken once, in the
    // starting font, and treated as constant while the font shrinks.
    const int decoration = control->GetBestSize().x - caption_width(control, font);
    // With a decoration of 24 and a room of 201, a caption of 190 gives 214 and loses a point size
    // until it measures 177 or less. At the smallest size the loop stops even if the caption is
    // still too wide.
    while (decoration + caption_width(control, font) > room && font.GetPointSize() > SMALLEST_FITTED_POINT_SIZE)
        font.SetPointSize(font.GetPointSize() - 1);
    control->SetFont(font);
    control->SetSize(decoration + caption_width(control, font), control->GetBestSize().y);
}

}  // namespace

scheduler_config_dialog::scheduler_config_dialog(wxWindow* table, const wxString& confirm_label,
                                                 const wxString& cancel_label, const wxString& title,
                                                 const scheduler_slot& initial, const scheduler_slot& offered)
    : wxDialog(table, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      choice_(initial, offered) {
    const int n = int(choice_.options.size());
    const panel_extent panel_size = task_panel_size(n);
    const panel_extent group_size = task_group_size(n);
    panel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(panel_size.width, panel_size.height), wxNO_BORDER,
                         "panel");
    panel_->SetMinSize(wxSize(panel_size.width, panel_size.height));
    new wxStaticBox(panel_, wxID_ANY, _("Extra Options"), wxPoint(15, 15), wxSize(group_size.width, group_size.height));

    always_ = new wxRadioButton(panel_, ID_RECORD_CHOICE, _("Always record"), wxPoint(35, 45), wxDefaultSize,
                                wxRB_GROUP, wxDefaultValidator, "radioButton");
    // No wxRB_GROUP here: the button joins the group the previous one opened, so choosing one
    // clears the other. They also share an id and therefore one handler.
    triggering_ = new wxRadioButton(panel_, ID_RECORD_CHOICE, _("Triggering record"), wxPoint(35, 75), wxDefaultSize,
                                    0, wxDefaultValidator, "radioButton");
    fit_control(always_, GROUP_INNER_RIGHT - 35);
    fit_control(triggering_, GROUP_INNER_RIGHT - 35);

    for (int k = 0; k < n; ++k) {
        // Rows are 30 pixels apart: with three options they start at 105, 135 and 165, and the
        // buttons below sit at 30 * 3 + 125 = 215.
        const int y = 105 + 30 * k;
        auto* box = new wxCheckBox(panel_, wxID_ANY, wxEmptyString, wxPoint(55, y));
        box->SetValue(choice_.ticks[std::size_t(k)]);
        // The caption is a separate text, not the check box's own, so it can be fitted to its room
        // of 236 - 75 = 161 pixels.
        wxStaticText* label = fitted_static_text(panel_, wxGetTranslation(OPTION_LABELS[choice_.options[std::size_t(k)].trigger]),
                                                 default_gui_font(), GROUP_INNER_RIGHT - 75);
        // Centres the label on its check box; the label's height is known only after fitting.
        label->Move(75, y + (box->GetSize().y - label->GetSize().y) / 2);
        boxes_.push_back(box);
        labels_.push_back(label);
    }
    auto* confirm = new wxButton(panel_, wxID_OK, confirm_label, wxPoint(40, 30 * n + 125), wxSize(80, 30));
    new wxButton(panel_, wxID_CANCEL, cancel_label, wxPoint(135, 30 * n + 125), wxSize(80, 30));
    confirm->SetDefault();

    (choice_.triggering ? triggering_ : always_)->SetValue(true);
    if (!choice_.triggering && n > 0)
        enable_options(false);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(panel_, 1, wxEXPAND);
    SetSizerAndFit(column);
    Centre(wxBOTH);

    // Return confirms wherever the focus is but on a button: GTK would
    // toggle a focused check box instead, unticking the trigger unseen.
    bind_dialog_keys(
        *this, [this] { EmulateButtonClickIfPresent(wxID_OK); }, [this] { EmulateButtonClickIfPresent(wxID_CANCEL); });
}

// The captions are separate controls, so they have to be greyed along with their boxes.
void scheduler_config_dialog::enable_options(bool enable) {
    for (wxCheckBox* box : boxes_)
        box->Enable(enable);
    for (wxStaticText* label : labels_)
        label->Enable(enable);
}

// Serves both radio buttons, so it reads the state of triggering_ instead of asking which one sent
// the event. Going back to "Always record" clears the ticks, and they do not return when
// triggering is chosen again.
void scheduler_config_dialog::on_record_choice(wxCommandEvent&) {
    choice_.choose_triggering(triggering_->GetValue());
    if (!choice_.triggering)
        for (wxCheckBox* box : boxes_)
            box->SetValue(false);
    enable_options(choice_.triggering);
}

void scheduler_config_dialog::on_confirm(wxCommandEvent&) {
    // Ticking a box has no handler of its own, so choice_.ticks may be out of date until it is
    // refreshed here. This must come before needs_warning() and confirmed() are asked.
    for (std::size_t k = 0; k < boxes_.size(); ++k)
        choice_.ticks[k] = boxes_[k]->GetValue();
    choice_.triggering = triggering_->GetValue();
    // Asked before choice_.value is overwritten on the next line.
    const bool warn = choice_.needs_warning();
    choice_.value = choice_.confirmed();
    if (warn) {
        if (warning_)
            warning_->Destroy();
        // Kept in a member while it is shown modally, and cleared right after Destroy() so that no
        // stale pointer remains.
        warning_ = new scheduler_config_warning(this);
        const int answer = warning_->ShowModal();
        warning_->Destroy();
        warning_ = nullptr;
        // Ended from outside (the recorder went away): the task is not made either.
        if (answer != wxID_OK) {
            // choice_.value already holds the new slot at this point, so the caller has to go by
            // the modal result, not by the value.
            EndModal(wxID_CANCEL);
            return;
        }
    }
    EndModal(wxID_OK);
}

}  // namespace hvx::setup
