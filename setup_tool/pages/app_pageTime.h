#pragma once
// The date and time page: sets the recorder's clock to the PC's time or to a
// date and time the user picks, and shows the clock the recorder last
// reported. It keeps one status per choice, so an unsent custom date shows as
// not synced only while the custom choice is selected.

#include "setup_tool/layout/layout_Page.h"

#include <chrono>
#include <cstdint>
#include <functional>

class wxDatePickerCtrl;
class wxDateEvent;
class wxRadioButton;
class wxStaticText;
class wxTimePickerCtrl;

namespace hvx::setup {

class app_module_bridge;

class app_pageTime : public layout_Page {
public:
    static constexpr std::uint8_t PAGE_KIND = 3;
    static constexpr int CHOICE_ID = 1001;
    static constexpr int PICKER_ID = 1002;

    // Shows one of the owner's prepared message boxes modally (here the
    // custom-date range warning).
    using message_box_function = std::function<void(int index)>;
    using clock_source = std::function<std::chrono::system_clock::time_point()>;

    // Builds the page's controls in `panel`. `bridge` sets the clock and must
    // outlive the page; `now` is the PC's clock (the system clock when empty).
    app_pageTime(layout_Status* status_strip, const wxString& done_text, const wxString& not_synced_text,
                 layout_SyncButton* sync_button, const wxString& sync_caption, layout_Tab* tab,
                 layout_ScolledPanel* panel, app_module_bridge& bridge, message_box_function show_box,
                 clock_source now = {});

    void update_dependents() override;
    void set_status(int state) override;
    void sync() override;

    // The owner's one-second timer: the PC's current date and time.
    void show_pc_clock();
    // Every device state: the recorder's clock as its local time.
    void show_recorder_clock(std::int64_t clock, std::int32_t zone_offset, std::int32_t daylight_flag);

    bool pc_choice_selected() const;
    int pc_status() const { return pc_status_; }
    int custom_status() const { return custom_status_; }

    wxRadioButton* pc_choice() const { return pc_choice_; }
    wxRadioButton* custom_choice() const { return custom_choice_; }
    wxStaticText* pc_date() const { return pc_date_; }
    wxStaticText* pc_time() const { return pc_time_; }
    wxDatePickerCtrl* date_picker() const { return date_picker_; }
    wxTimePickerCtrl* time_picker() const { return time_picker_; }
    wxStaticText* snapshot_date() const { return snapshot_date_; }
    wxStaticText* snapshot_time() const { return snapshot_time_; }

private:
    void build_controls();
    void show_choice_status();
    void on_time_changed(wxDateEvent& event);

    message_box_function show_box_;
    app_module_bridge& bridge_;
    clock_source now_;
    wxRadioButton* pc_choice_ = nullptr;
    wxStaticText* pc_date_label_ = nullptr;
    wxStaticText* pc_time_label_ = nullptr;
    wxStaticText* pc_date_ = nullptr;
    wxStaticText* pc_time_ = nullptr;
    wxRadioButton* custom_choice_ = nullptr;
    wxStaticText* custom_date_label_ = nullptr;
    wxStaticText* custom_time_label_ = nullptr;
    wxDatePickerCtrl* date_picker_ = nullptr;
    wxTimePickerCtrl* time_picker_ = nullptr;
    wxStaticText* snapshot_date_ = nullptr;
    wxStaticText* snapshot_time_ = nullptr;
    int pc_status_ = 1;
    int custom_status_ = 1;
};

}  // namespace hvx::setup
