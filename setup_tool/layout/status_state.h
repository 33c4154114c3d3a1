#pragma once
// The five states the status strip shows, shared by pages, the strip and the
// main window. States 3 and 4 show the shown page's own texts.

namespace hvx::setup {

enum status_state : int {
    STATUS_CONNECTED = 0,
    STATUS_DISCONNECTED = 1,
    STATUS_NO_CARD = 2,
    STATUS_DONE = 3,
    STATUS_NOT_SYNCED = 4,
};

inline constexpr int STATUS_STATE_COUNT = 5;

}  // namespace hvx::setup
