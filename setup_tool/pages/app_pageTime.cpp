/*
 * Builds the date and time page and runs its two choices, PC time and custom time. A change of
 * choice goes through update_dependents(), which enables one half, disables the other and shows
 * the status remembered for that choice. sync() passes the bridge either a converted custom time
 * or an empty value, which stands for the PC's time. Separately, show_pc_clock() and
 * show_recorder_clock() refresh the labels from outside calls. The controls must exist before any
 * of this, so the constructor builds them at once.
 */
#include "setup_tool/pages/app_pageTime.h"

#include "setup_tool/layout/erase_painting.h"
#include "setup_tool/layout/layout_ScolledPanel.h"
#include "setup_tool/layout/status_state.h"
#include "setup_tool/link/app_module_bridge.h"
#include "setup_tool/pages/app_pageTimeClock.h"
#include "setup_tool/pages/option_group.h"
#include "setup_tool/pages/text_fitting.h"

#include <algorithm>
#include <initializer_list>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/timectrl.h>

namespace hvx::setup {
namespace {

constexpr int kLabelOffsetY = 26;   // "Date" / "Time" below a choice
constexpr int kValueOffsetY = 46;   // the values below a choice
constexpr int kLeftX = 57;
constexpr int kRightX = 280;
constexpr int kChoiceX = 40;
constexpr int kFirstChoiceY = 27;
constexpr int kFirstLineY = 128;
constexpr int kSecondLineY = 256;
constexpr int kBlockOffsetY = 27;   // a block's first row below its line
// This is 27 + 46, so the values lie as far below the snapshot title as kValueOffsetY puts them
// below a choice, at y 329.
constexpr int kSnapshotValueOffsetY = 73;

// The choices are 180 x 20 as drawn; a translated caption in the theme's bold
// font may need more, and a radio button squeezed below its own size is drawn
// wrong by GTK.
wxRadioButton* add_choice(wxWindow* parent, const wxString& caption, int y, long style, const wxFont& font) {
    auto* choice = new wxRadioButton(parent, app_pageTime::CHOICE_ID, caption, wxPoint(kChoiceX, y), wxSize(180, 20),
                                     style, wxDefaultValidator, "radioButton");
    choice->SetFont(font);
    // The best size must be measured again after the font change. A best size of 210 x 24 is then
    // used as it is, while 150 x 18 is raised to 180 x 20.
    choice->InvalidateBestSize();
    const wxSize best = choice->GetBestSize();
    choice->SetSize(std::max(180, best.x), std::max(20, best.y));
    return choice;
}

// How far a choice's labels and values move down: a choice taller than the
// room above its labels (a CJK font's taller line) would lie over them.
int rows_shift(const wxRadioButton* choice) { return std::max(0, choice->GetSize().y - kLabelOffsetY); }

wxStaticText* add_text(wxWindow* parent, const wxString& text, int x, int y) {
    return new wxStaticText(parent, wxID_ANY, text, wxPoint(x, y), wxDefaultSize, 0, "staticText");
}

constexpr int kLineX = 22;
constexpr int kLineWidth = 465;

void add_line(wxWindow* parent, int y) { create_row_separator(parent, kLineX, y, kLineWidth); }

// 5 March 2024 reads "05 Mar, 2024" in English, the same shape as the snapshot's date.
wxString pc_date_text(const wxDateTime& now) { return now.Format("%d %b, %Y"); }
wxString pc_time_text(const wxDateTime& now) { return now.Format("%H:%M:%S"); }

}  // namespace

app_pageTime::app_pageTime(layout_Status* status_strip, const wxString& done_text, const wxString& not_synced_text,
                           layout_SyncButton* sync_button, const wxString& sync_caption, layout_Tab* tab,
                           layout_ScolledPanel* panel, app_module_bridge& bridge, message_box_function show_box,
                           clock_source now)
    : layout_Page(status_strip, done_text, not_synced_text, sync_button, sync_caption, tab, panel),
      show_box_(std::move(show_box)),
      bridge_(bridge),
      now_(now ? std::move(now) : clock_source([] { return std::chrono::system_clock::now(); })) {
    set_page_kind(PAGE_KIND);
    build_controls();
}

void app_pageTime::build_controls() {
    layout_ScolledPanel* p = panel();
    p->SetBackgroundColour(*wxWHITE);
    const wxFont bold = bold_caption_font();
    // One reading fills the PC labels and both pickers, so they start out on the same moment.
    const wxDateTime now(std::chrono::system_clock::to_time_t(now_()));

    // wxRB_GROUP starts the radio group and the custom choice, created without it, joins the
    // group, so selecting one clears the other.
    pc_choice_ = add_choice(p, _("PC Date Time"), kFirstChoiceY, wxRB_GROUP, bold);
    // A choice 30 pixels tall moves its labels and values down by 4; up to 26 pixels they stay
    // put. The separator lines have fixed positions and do not move.
    const int pc_y = kFirstChoiceY + rows_shift(pc_choice_);
    pc_date_label_ = add_text(p, _("Date"), kLeftX, pc_y + kLabelOffsetY);
    pc_time_label_ = add_text(p, _("Time"), kRightX, pc_y + kLabelOffsetY);
    pc_date_ = add_text(p, pc_date_text(now), kLeftX, pc_y + kValueOffsetY);
    pc_time_ = add_text(p, pc_time_text(now), kRightX, pc_y + kValueOffsetY);

    add_line(p, kFirstLineY);
    const int custom_choice_y = kFirstLineY + kBlockOffsetY;
    custom_choice_ = add_choice(p, _("Custom Date Time"), custom_choice_y, 0, bold);
    const int custom_y = custom_choice_y + rows_shift(custom_choice_);
    custom_date_label_ = add_text(p, _("Date"), kLeftX, custom_y + kLabelOffsetY);
    custom_time_label_ = add_text(p, _("Time"), kRightX, custom_y + kLabelOffsetY);
    date_picker_ = new wxDatePickerCtrl(p, PICKER_ID, now, wxPoint(kLeftX, custom_y + kValueOffsetY),
                                        wxDefaultSize, wxDP_DROPDOWN);
    time_picker_ = new wxTimePickerCtrl(p, PICKER_ID, now, wxPoint(kRightX, custom_y + kValueOffsetY));
    // The owner listens for one "date changed" event from either picker.
    time_picker_->Bind(wxEVT_TIME_CHANGED, &app_pageTime::on_time_changed, this);
    date_picker_->Disable();
    time_picker_->Disable();

    add_line(p, kSecondLineY);
    // Measured in its own font and wrapped over two lines before it shrinks.
    wxStaticText* snapshot_title =
        fitted_static_text(p, _("DVR Date Time SnapShot"), bold, kLineX + kLineWidth - kLeftX, 2);
    snapshot_title->Move(kLeftX, kSecondLineY + kBlockOffsetY);
    snapshot_date_ = add_text(p, "-- ---, ----", kLeftX, kSecondLineY + kSnapshotValueOffsetY);
    snapshot_time_ = add_text(p, "--:--:--", kRightX, kSecondLineY + kSnapshotValueOffsetY);

    // Setting the value from code sends no radio button event, so the pickers are disabled
    // directly above to match this choice.
    pc_choice_->SetValue(true);
    p->set_content_height(kSecondLineY);
    p->Disable();
}

// Sends the time picker's change on as a date change. Both pickers share PICKER_ID, so a handler
// bound to that id sees the two alike. The original event is not skipped and ends here.
void app_pageTime::on_time_changed(wxDateEvent& event) {
    wxDateEvent changed(time_picker_, event.GetDate(), wxEVT_DATE_CHANGED);
    time_picker_->GetEventHandler()->ProcessEvent(changed);
}

bool app_pageTime::pc_choice_selected() const { return pc_choice_->GetValue(); }

// Calls the base version on purpose: this class's set_status() would overwrite the remembered
// statuses and then call back into this method without end.
void app_pageTime::show_choice_status() { layout_Page::set_status(pc_choice_selected() ? pc_status_ : custom_status_); }

void app_pageTime::update_dependents() {
    const bool pc = pc_choice_selected();
    for (wxWindow* w : std::initializer_list<wxWindow*>{pc_date_label_, pc_time_label_, pc_date_, pc_time_})
        w->Enable(pc);
    for (wxWindow* w :
         std::initializer_list<wxWindow*>{custom_date_label_, custom_time_label_, date_picker_, time_picker_})
        w->Enable(!pc);
    show_choice_status();
}

// Records the state per choice, then shows the one for the selected choice. After STATUS_CONNECTED
// followed by STATUS_NOT_SYNCED, the PC choice still holds connected and the custom choice holds
// not synced, so switching between them changes the strip. An unknown state alters neither record.
void app_pageTime::set_status(int state) {
    switch (state) {
    case STATUS_CONNECTED:
    case STATUS_NO_CARD:
    case STATUS_DONE:
        pc_status_ = custom_status_ = state;
        break;
    case STATUS_DISCONNECTED:
        pc_status_ = custom_status_ = state;
        panel()->Disable();
        break;
    case STATUS_NOT_SYNCED:
        custom_status_ = state;
        break;
    default:
        break;
    }
    show_choice_status();
}

void app_pageTime::sync() {
    if (status_state() == STATUS_DISCONNECTED)
        return;
    // Stays empty for the PC choice, so the pickers are not read at all in that case.
    std::optional<std::int64_t> time;
    if (!pc_choice_selected()) {
        const wxDateTime date = date_picker_->GetValue();
        int hour = 0, minute = 0, second = 0;
        time_picker_->GetTime(&hour, &minute, &second);
        // wxDateTime counts months from 0, so March arrives as 2 and is stored as 3. The date
        // comes from one picker and the time of day from the other.
        custom_date_time local{date.GetYear(), int(date.GetMonth()) + 1, date.GetDay(), hour, minute, second};
        custom_clock_choice choice = choose_custom_clock(local);
        // The box function may be empty, and calling an empty std::function would throw. The box
        // concerns the year range alone: a date that mktime cannot convert also leaves the time
        // empty, but without a box.
        if (choice.year_rejected && show_box_)
            show_box_(BOX_DATE_RANGE);
        time = choice.time;
    }
    // A rejected custom date still sets the clock: to the PC's time.
    bridge_.set_clock(time);
}

void app_pageTime::show_pc_clock() {
    // Read once for both labels; two readings around midnight could pair the old date with the new
    // time.
    const wxDateTime now(std::chrono::system_clock::to_time_t(now_()));
    pc_date_->SetLabel(pc_date_text(now));
    pc_time_->SetLabel(pc_time_text(now));
}

// Converts the reported clock to the recorder's local time before formatting it. When
// snapshot_shows() turns the result down, the labels keep their previous text, which is the dashes
// if nothing has been shown yet.
void app_pageTime::show_recorder_clock(std::int64_t clock, std::int32_t zone_offset, std::int32_t daylight_flag) {
    const clock_fields t = recorder_local_time(clock, zone_offset, daylight_flag);
    if (!snapshot_shows(t))
        return;
    // Months count from 0 here, so day 5, month 2, year 2024 gives "05 Mar, 2024". The formats go
    // through the catalog, and a translation must keep the same integer specifiers because the
    // arguments stay as they are.
    wxString date = wxString::Format(_("%02u "), unsigned(t.day));
    date << month_abbreviation(t.month) << wxString::Format(_(", %04u"), unsigned(t.year));
    snapshot_date_->SetLabel(date);
    snapshot_time_->SetLabel(
        wxString::Format(_("%02u:%02u:%02u"), unsigned(t.hour), unsigned(t.minute), unsigned(t.second)));
}

}  // namespace hvx::setup
