#pragma once
// The setup tool's only top-level window. It owns the chrome, the nineteen
// pages, the prepared message boxes, the recorder data model and the two
// logic modules; it turns device notifications into drive scans, the
// modules' results into page states, and clicks into page actions.

#include "platform/platform.h"
#include "setup_tool/app/main_frame_chrome.h"
#include "setup_tool/app/main_frame_pages.h"
#include "setup_tool/app/message_box_set.h"
#include "setup_tool/link/app_module_bridge.h"
#include "setup_tool/link/dvr_interface.h"
#include "setup_tool/link/model_registry.h"
#include "setup_tool/link/module_wiring.h"
#include "setup_tool/link/recorder_data_model.h"

#include <functional>
#include <memory>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/timer.h>

class wxDateEvent;
class wxEventLoopBase;
class wxDialog;
class wxHyperlinkEvent;

namespace hvx::setup {

class scheduler_model;

// Control ids the pages use; their events reach the window's event table.
enum main_frame_control : int {
    CONTROL_CHOICE_RADIO = 1001,
    CONTROL_DATE_PICKER = 1002,
    CONTROL_SETTINGS_RADIO = 1003,
    CONTROL_LANGUAGE_COMBO = 1004,
    CONTROL_MODE_COMBO = 1005,
    CONTROL_CLOCK_TIMER = 1006,
    CONTROL_SCHEDULE_LINK = 1021,
};

class wxMainFrame : public wxFrame {
public:
    // Makes the "Schedule Settings" dialog for the schedule link; the window
    // shows it modally and destroys it. Without one the link does nothing.
    using schedule_dialog_factory =
        std::function<wxDialog*(wxWindow* parent, const wxString& title, wxLocale* locale, scheduler_model* model)>;

    // Takes ownership of `locale`.
    wxMainFrame(const wxString& title, const wxSize& size, wxLocale* locale, int settings_mode,
                platform::Platform& platform);
    ~wxMainFrame() override;

    bool Show(bool show = true) override;

    void set_schedule_dialog_factory(schedule_dialog_factory factory) { schedule_factory_ = std::move(factory); }
    // Every prepared box, whoever shows it, goes through this presenter.
    message_box_set& message_boxes() { return *boxes_; }

    int settings_mode() const { return settings_mode_; }
    page_id current_page() const { return current_page_; }
    // Builds the page first when it was not yet needed.
    layout_Page& page(int id) { return pages_.page(page_id(id)); }
    app_pageTime& time_page() const { return pages_.time_page(); }
    const main_frame_chrome& chrome() const { return chrome_; }
    dvr_interface& recorder_module() { return *recorder_; }
    app_module_bridge& bridge() { return *bridge_; }
    recorder_data_model& data_model() { return model_; }

private:
    void build_pages();
    void wire_and_scan();

    // Reactions to the bridge's messages, on the user-interface thread in arrival order.
    void react(std::uint32_t type, const payload& data);
    void on_recorder_gone();
    void on_recorder_without_card();
    void on_device_state();
    void end_schedule_dialogs();
    wxDialog* innermost_schedule_dialog() const;
    void on_end_dialogs_timer(wxTimerEvent& event);

    void on_device_change(platform::DeviceChange change);
    void show_message_box(int index);

    void tab_selected(int page);
    void switch_to(int page);
    void sync_clicked();
    void relayout_top_row();
    void update_settings_tab();
    page_id settings_tab_page() const;

    void on_activate(wxActivateEvent& event);
    void on_control_changed(wxCommandEvent& event);
    void on_date_changed(wxDateEvent& event);
    void on_timer(wxTimerEvent& event);
    void on_schedule_link(wxHyperlinkEvent& event);

    platform::Platform& platform_;
    main_frame_chrome chrome_;
    page_set pages_;
    page_id current_page_ = PAGE_TIME;
    std::unique_ptr<wxLocale> locale_;
    int settings_mode_;
    recorder_data_model model_;
    std::unique_ptr<wxTimer> timer_;
    std::unique_ptr<message_box_set> boxes_;
    wxDialog* schedule_dialog_ = nullptr;
    wxTimer end_dialogs_timer_;
    wxEventLoopBase* loop_being_ended_ = nullptr;
    schedule_dialog_factory schedule_factory_;
    std::unique_ptr<app_module_bridge> bridge_;
    std::unique_ptr<dvr_interface> recorder_;
    std::unique_ptr<module_wiring> wiring_;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace hvx::setup
