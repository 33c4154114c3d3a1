#include "setup_tool/scheduler/scheduler_config_warning.h"

#include "setup_tool/layout/dialog_keys.h"
#include "setup_tool/resources/bitmap_resources.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace hvx::setup {

namespace {

constexpr int UPPER_HEIGHT = 88;
constexpr int LOWER_HEIGHT = 52;
constexpr int TEXT_X = 66;
// Room right of the text: the icon column (66) plus a margin of 25.
constexpr int WIDTH_BEYOND_TEXT = 91;

}  // namespace

scheduler_config_warning::scheduler_config_warning(wxWindow* task_dialog)
    : wxDialog(task_dialog, wxID_ANY, _("Information"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
    auto* upper = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER, "panel");
    upper->SetBackgroundColour(*wxWHITE);
    new wxStaticBitmap(upper, wxID_ANY, load_resource_bitmap("IDR_MBINFO"), wxPoint(25, 28), wxSize(32, 32), 0,
                       "staticBitmap");
    auto* text = new wxStaticText(upper, wxID_ANY, _("No trigger source checked, DVR always perform\nrecord in task."),
                                  wxDefaultPosition, wxDefaultSize, 0, "staticText");
    const wxSize extent = text->GetBestSize();
    text->SetSize(extent);
    text->Move(TEXT_X, (UPPER_HEIGHT - extent.y) / 2);
    const int width = extent.x + WIDTH_BEYOND_TEXT;
    upper->SetMinSize(wxSize(width, UPPER_HEIGHT));

    auto* lower = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER, "panel");
    lower->SetMinSize(wxSize(width, LOWER_HEIGHT));
    auto* ok = new wxButton(lower, wxID_OK, _("OK"), wxPoint(width - 95, 13), wxSize(86, 26));
    ok->SetDefault();

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(upper);
    column->Add(lower);
    SetSizerAndFit(column);
    Centre(wxBOTH);

    // Escape, Return and the close box acknowledge the information like its
    // button; only an end from outside (the recorder went away) cancels it.
    const auto acknowledge = [this] { EmulateButtonClickIfPresent(wxID_OK); };
    bind_dialog_keys(*this, acknowledge, acknowledge);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (IsModal())
            EndModal(wxID_OK);
        else
            event.Skip();
    });
    // The button has the focus from the start, so Space and Return reach it:
    // the panels around it would otherwise take the dialog's first focus.
    Bind(wxEVT_INIT_DIALOG, [ok](wxInitDialogEvent& event) {
        ok->SetFocus();
        event.Skip();
    });
}

}  // namespace hvx::setup
