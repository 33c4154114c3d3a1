#pragma once
// The window side of the updater application: message boxes through
// ShowMessage, and the main dialog. ConsoleUpdaterUi serves runs
// without a display, writing what a box would show to stderr.

#include "updater/app/kv_application.h"

#include <atomic>

namespace hvx::updater {

class WxUpdaterUi : public UpdaterUi {
public:
    void Attach(CKvUpdaterApplication* app) { app_ = app; }
    int ShowMessage(int type, const std::string& text, const std::string& details) override;
    bool RaiseMainWindow() override;
    std::unique_ptr<MainDialog> CreateMainDialog(CKvUpdaterApplication& app, int layout) override;

private:
    CKvUpdaterApplication* app_ = nullptr;
    // A window that a later start can bring forward exists (not a hidden
    // silent one); read on the instance lock's service thread.
    std::atomic<bool> raisable_{false};
};

class ConsoleUpdaterUi : public UpdaterUi {
public:
    // Questions are answered "No", so nothing is done unasked.
    int ShowMessage(int type, const std::string& text, const std::string& details) override;
    // A run that updates by itself (/silent, /autostart) gets the dialog
    // without a window; any other run needs a window and has none.
    std::unique_ptr<MainDialog> CreateMainDialog(CKvUpdaterApplication& app, int layout) override;
};

}  // namespace hvx::updater
