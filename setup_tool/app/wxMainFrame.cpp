#include "setup_tool/app/wxMainFrame.h"

#include "setup_tool/app/main_frame_rules.h"
#include "setup_tool/layout/layout_Banner.h"
#include "setup_tool/layout/layout_Page.h"
#include "setup_tool/layout/layout_ScolledPanel.h"
#include "setup_tool/layout/layout_SyncButton.h"
#include "setup_tool/layout/layout_Tab.h"
#include "setup_tool/layout/status_state.h"
#include "setup_tool/pages/app_pageOption.h"
#include "setup_tool/pages/app_pageSettings.h"
#include "setup_tool/pages/app_pageTime.h"
#include "setup_tool/resources/bitmap_resources.h"

#include <vector>
#include <wx/dateevt.h>
#include <wx/evtloop.h>
#include <wx/hyperlink.h>
#include <wx/wx.h>

namespace hvx::setup {

// clang-format off
wxBEGIN_EVENT_TABLE(wxMainFrame, wxFrame)
    EVT_ACTIVATE(wxMainFrame::on_activate)
    EVT_RADIOBUTTON(CONTROL_CHOICE_RADIO, wxMainFrame::on_control_changed)
    EVT_DATE_CHANGED(CONTROL_DATE_PICKER, wxMainFrame::on_date_changed)
    EVT_RADIOBUTTON(CONTROL_SETTINGS_RADIO, wxMainFrame::on_control_changed)
    EVT_COMBOBOX(CONTROL_LANGUAGE_COMBO, wxMainFrame::on_control_changed)
    EVT_COMBOBOX(CONTROL_MODE_COMBO, wxMainFrame::on_control_changed)
    EVT_TIMER(CONTROL_CLOCK_TIMER, wxMainFrame::on_timer)
    EVT_HYPERLINK(CONTROL_SCHEDULE_LINK, wxMainFrame::on_schedule_link)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

constexpr int kClockTickMs = 1000;
// How soon the window looks again whether a dialog's inner loop has returned.
constexpr int kEndDialogStepMs = 10;

// The pages' controls must carry the ids the event table listens for.
static_assert(app_pageTime::CHOICE_ID == CONTROL_CHOICE_RADIO);
static_assert(app_pageTime::PICKER_ID == CONTROL_DATE_PICKER);
static_assert(ID_SETTINGS_RADIO == CONTROL_SETTINGS_RADIO);
static_assert(app_pageOption::LANGUAGE_CHOICE_ID == CONTROL_LANGUAGE_COMBO);
static_assert(app_pageOption::SETTINGS_MODE_CHOICE_ID == CONTROL_MODE_COMBO);
static_assert(ID_SCHEDULE_LINK == CONTROL_SCHEDULE_LINK);

}  // namespace

wxMainFrame::wxMainFrame(const wxString& title, const wxSize& size, wxLocale* locale, int settings_mode,
                         platform::Platform& platform)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, size,
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxCLIP_CHILDREN, "frame"),
      platform_(platform),
      locale_(locale),
      settings_mode_(settings_mode) {
    // The pages are drawn for this size inside the frame: on a system whose
    // frame size counts the caption and borders (Windows), the frame grows
    // around it instead of cutting the banner and the pages. Where the frame
    // is its inside already (GTK without a window manager) nothing changes.
    if (GetClientSize() != size)
        SetClientSize(size);
    if (wxBitmap icon = load_resource_bitmap("IDR_MAINFRAME"); icon.IsOk()) {
        wxIcon frame_icon;
        frame_icon.CopyFromBitmap(icon);
        SetIcon(frame_icon);
    }

    boxes_ = std::make_unique<message_box_set>(this);

    // The bridge calls the reaction on its worker; the window applies it on
    // the user-interface thread, in the order the bridge handed messages over.
    bridge_ = std::make_unique<app_module_bridge>(
        platform_, model_,
        [this](std::uint32_t type, const payload& data) { CallAfter([this, type, data] { react(type, data); }); },
        [this](int index) { show_message_box(index); });
    recorder_ = std::make_unique<dvr_interface>(platform_);

    const wxString language = locale_ ? locale_->GetCanonicalName() : wxString();
    chrome_ = build_main_frame_chrome(this, language, settings_tab_page(),
                                      {[this] { sync_clicked(); }, [this] { relayout_top_row(); },
                                       [this](int page) { tab_selected(page); }});
    build_pages();

    current_page_ = PAGE_TIME;
    chrome_.page_area->Add(pages_.page(PAGE_TIME).panel(), 1, wxEXPAND);
    chrome_.tabs[TAB_DATE_TIME]->set_selected(true);
    chrome_.tabs[TAB_DATE_TIME]->set_visual_state(BUTTON_DOWN);

    Layout();
    Centre(wxBOTH);

    end_dialogs_timer_.Bind(wxEVT_TIMER, &wxMainFrame::on_end_dialogs_timer, this);
    timer_ = std::make_unique<wxTimer>(this, CONTROL_CLOCK_TIMER);
    timer_->Start(kClockTickMs);

    wire_and_scan();
}

void wxMainFrame::build_pages() {
    page_context context{this,
                         &chrome_,
                         bridge_.get(),
                         locale_.get(),
                         &settings_mode_,
                         &platform_.preferences(),
                         [this](int index) { show_message_box(index); }};
    pages_ = page_set(context);
}

void wxMainFrame::wire_and_scan() {
    wiring_ = std::make_unique<module_wiring>(*bridge_, *recorder_);
    // The Linux arrival and removal notifications stand in for the device-change message.
    platform_.device_notifier().start([this](platform::DeviceChange change) {
        CallAfter([this, change] { on_device_change(change); });
    });
    recorder_->scan();
}

wxMainFrame::~wxMainFrame() {
    Hide();
    platform_.device_notifier().stop();
    wiring_.reset();
    if (timer_)
        timer_->Stop();
    timer_.reset();
    end_dialogs_timer_.Stop();
    pages_.clear();
    recorder_.reset();
    bridge_.reset();
    if (schedule_dialog_) {
        schedule_dialog_->Destroy();
        schedule_dialog_ = nullptr;
    }
    boxes_.reset();
    locale_.reset();
}

bool wxMainFrame::Show(bool show) {
    if (show) {
        for (int id = 0; id < PAGE_COUNT; ++id)
            if (id != current_page_ && pages_.is_built(page_id(id)))
                pages_.page(page_id(id)).deactivate();
        pages_.page(current_page_).activate();
        layout_Tab* tab = chrome_.tabs[tab_of_page(current_page_)];
        tab->set_selected(true);
        tab->set_visual_state(BUTTON_DOWN);
        chrome_.page_area->Layout();
        chrome_.top_row->Layout();
    }
    const bool changed = wxFrame::Show(show);
    if (show)
        pages_.page(current_page_).take_focus();
    return changed;
}

void wxMainFrame::on_device_change(platform::DeviceChange change) {
    if (change == platform::DeviceChange::Arrival)
        recorder_->scan();
    else
        recorder_->check_known_drives();
}

void wxMainFrame::show_message_box(int index) { boxes_->show(index); }

page_id wxMainFrame::settings_tab_page() const {
    int model_type;
    {
        std::lock_guard guard(model_.lock);
        model_type = model_.model_type;
    }
    return hvx::setup::settings_tab_page(model_type, settings_mode_);
}

void wxMainFrame::update_settings_tab() { chrome_.tabs[TAB_SETTINGS]->set_tab_index(settings_tab_page()); }

// ---- reactions ------------------------------------------------------------

void wxMainFrame::react(std::uint32_t type, const payload& data) {
    switch (type) {
    case MSG_RECORDER_GONE:
        on_recorder_gone();
        break;
    case MSG_RECORDER_NO_CARD:
        on_recorder_without_card();
        break;
    case MSG_DEVICE_STATE:
        on_device_state();
        break;
    case MSG_WRITE_FAILED: {
        // What the user sent did not (all) reach the recorder: never "saved".
        int model_type;
        {
            std::lock_guard guard(model_.lock);
            model_type = model_.model_type;
        }
        for (page_id p : pages_done_after_device_state(current_page_, STATUS_NOT_SYNCED, model_type))
            pages_.status_holder(p).set_status(STATUS_NOT_SYNCED);
        if (auto report = write_failure_of(data))
            show_message_box(report->why == WRITE_REFUSED ? BOX_WRITE_REFUSED : BOX_WRITE_NOT_TAKEN);
        break;
    }
    default:
        break;
    }
}

void wxMainFrame::on_recorder_gone() {
    chrome_.banner->set_model_text(wxString());
    chrome_.banner->set_firmware_text(wxString());
    end_schedule_dialogs();
    update_settings_tab();
    for (int id = 0; id < PAGE_COUNT; ++id)
        pages_.status_holder(page_id(id)).set_status(STATUS_DISCONNECTED);
    switch_to(current_page_);
}

void wxMainFrame::on_recorder_without_card() {
    pages_.page(current_page_).set_status(STATUS_NO_CARD);
    show_message_box(BOX_NO_CARD);
    on_recorder_gone();
}

void wxMainFrame::on_device_state() {
    int model_type;
    wxString firmware;
    settings_block block;
    std::int64_t clock;
    std::int32_t zone_offset;
    std::int32_t daylight_flag;
    {
        std::lock_guard guard(model_.lock);
        model_type = model_.model_type;
        firmware = wxString(model_.firmware_version);
        block = model_.settings_block;
        clock = model_.clock;
        zone_offset = model_.zone_offset;
        daylight_flag = model_.daylight_flag;
    }
    chrome_.banner->set_model_text(wxString(std::wstring(display_name(model_type))));
    chrome_.banner->set_firmware_text(firmware);

    // Custom page first, then Express; a model with one page gets the block twice.
    for (int mode : {SETTINGS_MODE_CUSTOM, SETTINGS_MODE_EXPRESS})
        pages_.apply_settings(hvx::setup::settings_tab_page(model_type, mode), block);
    pages_.time_page().show_recorder_clock(clock, zone_offset, daylight_flag);

    update_settings_tab();
    for (page_id p : pages_done_after_device_state(current_page_, pages_.page(current_page_).status_state(), model_type))
        pages_.status_holder(p).set_status(STATUS_DONE);
    for (int id = 0; id < PAGE_COUNT; ++id)
        if (layout_Page& p = pages_.status_holder(page_id(id)); p.status_state() == STATUS_DISCONNECTED)
            p.set_status(STATUS_CONNECTED);
    switch_to(current_page_);
}

wxDialog* wxMainFrame::innermost_schedule_dialog() const {
    if (!schedule_dialog_)
        return nullptr;
    wxDialog* innermost = nullptr;
    int innermost_depth = -1;
    for (wxWindow* w : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(w);
        if (!dialog || !dialog->IsModal())
            continue;
        int depth = 0;
        for (wxWindow* a = dialog; a; a = a->GetParent(), ++depth)
            if (a == schedule_dialog_ && depth > innermost_depth) {
                innermost = dialog;
                innermost_depth = depth;
                break;
            }
    }
    return innermost;
}

void wxMainFrame::end_schedule_dialogs() {
    // Innermost first: the warning, the task dialog, the schedule dialog. The
    // toolkit can only leave the innermost running loop, so each outer dialog
    // is ended once the loop inside it has returned.
    wxDialog* innermost = innermost_schedule_dialog();
    if (!innermost)
        return;
    innermost->EndModal(wxID_CANCEL);
    loop_being_ended_ = wxEventLoopBase::GetActive();
    if (innermost_schedule_dialog())
        end_dialogs_timer_.StartOnce(kEndDialogStepMs);
}

void wxMainFrame::on_end_dialogs_timer(wxTimerEvent&) {
    if (wxEventLoopBase::GetActive() == loop_being_ended_) {
        end_dialogs_timer_.StartOnce(kEndDialogStepMs);
        return;
    }
    end_schedule_dialogs();
}

// ---- tabs, pages and the sync button --------------------------------------

void wxMainFrame::tab_selected(int page) {
    if (page == current_page_ || page < 0 || page >= PAGE_COUNT)
        return;
    layout_Tab* old_tab = chrome_.tabs[tab_of_page(current_page_)];
    old_tab->set_selected(false);
    old_tab->set_visual_state(BUTTON_OUT);
    layout_Tab* new_tab = chrome_.tabs[tab_of_page(page_id(page))];
    new_tab->set_selected(true);
    new_tab->set_visual_state(BUTTON_DOWN);
    layout_Page& target = pages_.status_holder(page_id(page));
    target.set_status(target.status_state());
    switch_to(page);
}

void wxMainFrame::switch_to(int requested) {
    const page_id target = switch_target(page_id(requested), settings_tab_page());
    layout_Page& old_page = pages_.page(current_page_);
    layout_Page& new_page = pages_.page(target);
    old_page.deactivate();
    if (old_page.panel() != new_page.panel())
        chrome_.page_area->Replace(old_page.panel(), new_page.panel());
    const bool page_changed = target != current_page_;
    current_page_ = target;
    new_page.activate();
    chrome_.page_area->Layout();
    chrome_.top_row->Layout();
    Refresh();
    if (page_changed)
        new_page.take_focus();
}

void wxMainFrame::sync_clicked() {
    layout_Page& page = pages_.page(current_page_);
    page.sync();
    // The option page sets its own status from the save; other pages report
    // success when the recorder's new state comes back.
    if (tab_of_page(current_page_) == TAB_OPTION)
        update_settings_tab();
}

void wxMainFrame::relayout_top_row() {
    if (chrome_.top_row)
        chrome_.top_row->Layout();
}

// ---- events ---------------------------------------------------------------

// The shown page takes the focus when it is shown and when the window becomes
// active, never on a repaint: GTK erases the frame whenever any child redraws,
// and focus taken then closes open lists and swallows typing.
void wxMainFrame::on_activate(wxActivateEvent& event) {
    if (event.GetActive() && pages_.is_built(current_page_))
        pages_.page(current_page_).take_focus();
    event.Skip();
}

void wxMainFrame::on_control_changed(wxCommandEvent&) {
    layout_Page& page = pages_.page(current_page_);
    page.update_dependents();
    if (tab_of_page(current_page_) != TAB_DATE_TIME)
        page.set_status(STATUS_NOT_SYNCED);
}

void wxMainFrame::on_date_changed(wxDateEvent&) { pages_.page(current_page_).set_status(STATUS_NOT_SYNCED); }

void wxMainFrame::on_timer(wxTimerEvent&) { pages_.time_page().show_pc_clock(); }

void wxMainFrame::on_schedule_link(wxHyperlinkEvent&) {
    if (schedule_dialog_) {
        schedule_dialog_->Destroy();
        schedule_dialog_ = nullptr;
    }
    if (!schedule_factory_)
        return;
    // The link's worker may replace or free the recorder's schedule at any
    // time (a re-read): the dialog edits a copy taken under the lock.
    std::unique_ptr<scheduler_model> edited;
    {
        std::lock_guard guard(model_.lock);
        if (model_.schedule)
            edited = model_.schedule->clone();
    }
    schedule_dialog_ = schedule_factory_(this, _("Schedule Settings"), locale_.get(), edited.get());
    if (!schedule_dialog_)
        return;
    const bool confirmed = schedule_dialog_->ShowModal() == wxID_OK;
    schedule_dialog_->Destroy();
    schedule_dialog_ = nullptr;
    if (!confirmed || !edited)
        return;
    bool stored;
    {
        // Refused when the recorder now has no schedule or one of another kind.
        std::lock_guard guard(model_.lock);
        stored = model_.schedule && model_.schedule->assign_from(*edited);
    }
    if (stored) {
        // Runs the control-changed handling: the shown settings page is no longer in sync.
        wxCommandEvent changed(wxEVT_RADIOBUTTON, CONTROL_SETTINGS_RADIO);
        changed.SetEventObject(this);
        GetEventHandler()->ProcessEvent(changed);
    }
}

}  // namespace hvx::setup
