#include "setup_tool/link/app_module_bridge.h"

namespace hvx::setup {

app_module_bridge::app_module_bridge(recorder_data_model& model, reaction_function reaction)
    : model_(model), reaction_(std::move(reaction)) {}

app_module_bridge::~app_module_bridge() { shut_down(); }

void app_module_bridge::handle(const message& m) {
    switch (m.type) {
    case MSG_RECORDER_GONE: {
        char letter = payload_letter(m.data);
        if (letter && letter == current_drive_) {
            current_drive_ = 0;
            model_.reset();
            pass_to_main_window(m.type, m.data);
        }
        break;
    }
    case MSG_RECORDER_NO_CARD: {
        char letter = payload_letter(m.data);
        if (current_drive_ && letter != current_drive_)
            break;
        model_.reset();  // the current drive is kept
        pass_to_main_window(m.type, m.data);
        break;
    }
    case MSG_DEVICE_STATE:
        if (!m.data.empty()) {
            char letter = char(m.data[0]);
            if (!current_drive_)
                current_drive_ = letter;
            if (letter == current_drive_)
                on_device_state(m.data);
        }
        break;
    default:
        break;
    }
}

void app_module_bridge::on_device_state(const payload& record) { pass_to_main_window(MSG_DEVICE_STATE, record); }

}  // namespace hvx::setup
