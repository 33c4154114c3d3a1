#pragma once
// The module between the main window and the recorder module: it follows the
// served recorder, keeps the recorder data model, starts every write, and
// hands results to the user-interface thread.

#include "platform/platform.h"
#include "setup_tool/link/observer.h"
#include "setup_tool/link/recorder_data_model.h"
#include "setup_tool/link/recordings_rename.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace hvx::setup {

// The main window's prepared message boxes the bridge may show.
enum message_box_index : int {
    BOX_NO_CARD = 0,
    BOX_OPTION_SAVED = 1,
    BOX_DATE_RANGE = 2,
    BOX_RENAME_FAILED = 3,
    BOX_CHOOSE_PROFILE = 4,
    BOX_WRITE_REFUSED = 5,    // the recorder may only be read by this user
    BOX_WRITE_NOT_TAKEN = 6,  // the recorder did not take a write
    BOX_OPTION_NOT_SAVED = 7, // the preferences could not be written
};

class app_module_bridge : public module {
public:
    // Called on the bridge's worker; the receiver hands type and payload over to
    // the user-interface thread and applies them there in arrival order.
    using reaction_function = std::function<void(std::uint32_t type, const payload& data)>;
    // Shows one of the main window's message boxes modally (user-interface thread).
    using message_box_function = std::function<void(int index)>;

    app_module_bridge(platform::Platform& platform, recorder_data_model& model, reaction_function reaction,
                      message_box_function show_box);
    ~app_module_bridge() override;

    char current_drive() const { return current_drive_; }

    void handle(const message& m) override;

    // User-interface thread. `time` in seconds since 1970 UTC; none means the
    // PC's time at the moment of writing.
    void set_clock(std::optional<std::int64_t> time);
    void send_settings(const std::array<std::uint8_t, 48>& block);
    // Renames entries of the recordings folder dated beyond the recorder's range.
    void rename_pass();
    // The entries the last rename pass renamed (names inside the HVX folder).
    const std::vector<recording_rename>& last_renames() const { return last_renames_; }

protected:
    void on_device_state(const payload& record);
    // Passes the first failed write since the last send to the main window.
    void on_write_failed(const payload& data);
    void reset_model();
    void pass_to_main_window(std::uint32_t type, const payload& data) { reaction_(type, data); }

private:
    platform::Platform& platform_;
    recorder_data_model& model_;
    std::atomic<char> current_drive_{0};
    // A write of the current send did not reach the recorder. Until the next
    // send its records are not taken: the window keeps the user's values (and
    // the model the user's schedule) as not synced, instead of showing the
    // recorder's re-read as saved.
    std::atomic<bool> write_failed_{false};
    reaction_function reaction_;
    message_box_function show_box_;
    std::vector<recording_rename> last_renames_;
};

}  // namespace hvx::setup
