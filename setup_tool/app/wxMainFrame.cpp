#include "setup_tool/app/wxMainFrame.h"

#include "setup_tool/link/model_registry.h"

#include <wx/wx.h>

namespace hvx::setup {

wxMainFrame::wxMainFrame(const wxString& title, const wxSize& size, wxLocale* locale, int settings_mode,
                         platform::Platform& platform)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, size,
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxCLIP_CHILDREN, "frame"),
      platform_(platform),
      locale_(locale),
      settings_mode_(settings_mode) {
    bridge_ = std::make_unique<app_module_bridge>(
        platform_, model_,
        [this](std::uint32_t type, const payload& data) { CallAfter([this, type, data] { react(type, data); }); },
        [this](int index) { show_message_box(index); });
    recorder_ = std::make_unique<dvr_interface>(platform_);

    auto* panel = new wxPanel(this, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    status_ = new wxStaticText(panel, wxID_ANY, _("DVR Disconnected"));
    sizer->Add(status_, 0, wxALL, 20);
    panel->SetSizer(sizer);
    Centre(wxBOTH);

    wiring_ = std::make_unique<module_wiring>(*bridge_, *recorder_);

    platform_.device_notifier().start([this](platform::DeviceChange change) {
        CallAfter([this, change] { on_device_change(change); });
    });
    recorder_->scan();
}

wxMainFrame::~wxMainFrame() {
    Hide();
    platform_.device_notifier().stop();
    wiring_.reset();
    recorder_.reset();
    bridge_.reset();
}

void wxMainFrame::on_device_change(platform::DeviceChange change) {
    if (change == platform::DeviceChange::Arrival)
        recorder_->scan();
    else
        recorder_->check_known_drives();
}

void wxMainFrame::react(std::uint32_t type, const payload& data) {
    switch (type) {
    case MSG_RECORDER_GONE:
    case MSG_RECORDER_NO_CARD:
        set_status(_("DVR Disconnected"));
        break;
    case MSG_DEVICE_STATE: {
        std::lock_guard guard(model_.lock);
        wxString line = _("DVR Connected");
        line << "\n" << _("Model ") << wxString(std::wstring(display_name(model_.model_type)))
             << "\n" << _("Firmware Version ") << wxString(model_.firmware_version);
        set_status(line);
        break;
    }
    default:
        break;
    }
}

void wxMainFrame::show_message_box(int index) {
    // The full set of prepared boxes arrives with the complete window.
    static const char* const texts[] = {
        "SD card is not present in DVR.\nPlease safely eject the DVR,\ninsert a SD card and then re-connect.",
        "The option is saved.\nPlease restart the application\nfor changes take effect.",
        "The custom date cannot be set before year 2010\nand beyond year 2026.",
        "The files beyond year 2026 cannot be renamed.\nPlease rename, backup or delete manually.",
        "Please choose one profile before sync settings.",
    };
    if (index < 0 || index >= int(std::size(texts)))
        return;
    wxMessageDialog box(this, wxGetTranslation(texts[index]), index == 1 ? _("Information") : _("Warning!!"),
                        wxOK | (index == 1 ? wxICON_INFORMATION : wxICON_EXCLAMATION));
    box.ShowModal();
}

void wxMainFrame::set_status(const wxString& text) {
    status_->SetLabel(text);
    status_->GetParent()->Layout();
}

wxString wxMainFrame::status_text() const { return status_->GetLabel(); }

}  // namespace hvx::setup
