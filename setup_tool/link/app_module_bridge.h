#pragma once
// The module between the main window and the recorder module: it follows the
// served recorder, keeps the recorder data model, and hands results to the
// user-interface thread.

#include "setup_tool/link/observer.h"
#include "setup_tool/link/recorder_data_model.h"

#include <functional>

namespace hvx::setup {

class app_module_bridge : public module {
public:
    // Called on the bridge's worker; the receiver hands type and payload over to
    // the user-interface thread and applies them there in arrival order.
    using reaction_function = std::function<void(std::uint32_t type, const payload& data)>;

    app_module_bridge(recorder_data_model& model, reaction_function reaction);
    ~app_module_bridge() override;

    char current_drive() const { return current_drive_; }

    void handle(const message& m) override;

protected:
    virtual void on_device_state(const payload& record);
    void pass_to_main_window(std::uint32_t type, const payload& data) { reaction_(type, data); }

    recorder_data_model& model_;

private:
    std::atomic<char> current_drive_{0};
    reaction_function reaction_;
};

}  // namespace hvx::setup
