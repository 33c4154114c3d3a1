#pragma once
// The setup tool's only top-level window. It owns the recorder data model and
// the two logic modules, wires them, and turns device notifications into
// drive scans.

#include "platform/platform.h"
#include "setup_tool/link/app_module_bridge.h"
#include "setup_tool/link/dvr_interface.h"
#include "setup_tool/link/module_wiring.h"
#include "setup_tool/link/recorder_data_model.h"

#include <memory>
#include <wx/frame.h>
#include <wx/intl.h>

class wxStaticText;

namespace hvx::setup {

class wxMainFrame : public wxFrame {
public:
    wxMainFrame(const wxString& title, const wxSize& size, wxLocale* locale, int settings_mode,
                platform::Platform& platform);
    ~wxMainFrame() override;

    int settings_mode() const { return settings_mode_; }
    dvr_interface& recorder_module() { return *recorder_; }
    app_module_bridge& bridge() { return *bridge_; }
    wxString status_text() const;

private:
    // Runs on the user-interface thread, in the order the bridge handed messages over.
    void react(std::uint32_t type, const payload& data);
    void on_device_change(platform::DeviceChange change);
    void set_status(const wxString& text);
    void show_message_box(int index);

    platform::Platform& platform_;
    std::unique_ptr<wxLocale> locale_;
    int settings_mode_;
    recorder_data_model model_;
    std::unique_ptr<app_module_bridge> bridge_;
    std::unique_ptr<dvr_interface> recorder_;
    std::unique_ptr<module_wiring> wiring_;
    wxStaticText* status_ = nullptr;
};

}  // namespace hvx::setup
