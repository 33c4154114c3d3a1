#include "updater/app/ui/kv_start_action.h"

#include "updater/app/kv_application.h"
#include "updater/app/kv_cmd_line.h"
#include "updater/app/kv_error_maps.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_updater.h"
#include "updater/app/ui/kv_dialog_rules.h"
#include "updater/device/kv_usb_msc_dev.h"

namespace hvx::updater {

int KvStartOutcome::StatusCode() const {
    switch (end) {
    case KvStartEnd::Complete: return kOpComplete;
    case KvStartEnd::NotUpdated: return kOpNotUpdated;
    case KvStartEnd::Failed: break;
    }
    return kOpError;
}

KvUpdateSwitches SwitchesOf(const CKvCmdLineProcessor& cmd) {
    KvUpdateSwitches switches;
    switches.defaultAnswers = cmd.Default() != 0;
    switches.eraseMedia = cmd.EraseMedia() != 0;
    switches.recover2dd = cmd.TwoDataDrives() != 0;
    return switches;
}

bool AskUpdateQuestion(CKvUpdaterApplication& app, int id) {
    std::string text, logged;
    app.Resource()->LoadString(id, text);
    app.Resource()->LoadString(id, logged, true);
    if (app.CmdLine()->Silent()) {
        app.Updater()->Log(logged + " Yes (silent)");
        return true;
    }
    constexpr int kYes = 6;
    const bool yes = app.ShowMessage(kMessageQuestion, text) == kYes;
    app.Updater()->Log(logged + (yes ? " Yes" : " No"));
    return yes;
}

KvStartOutcome FinishStart(CKvUpdaterApplication& app, int result, std::uint16_t flags, int reportedByRoad) {
    KvStartOutcome out;
    out.result = result;
    out.flags = flags;
    if (result != 0) {
        out.end = KvStartEnd::Failed;
        app.SetUpdateResult(result);
        // The road reports what ends its preparation itself.
        if (reportedByRoad != result)
            app.ReportError(result);
    } else if (flags == 0) {
        // A declined question or a window closed before the update began:
        // the player is as it was, which is neither success nor an error box.
        out.end = KvStartEnd::NotUpdated;
        app.SetUpdateResult(kErrNotUpdated);
        app.ReportError(kErrNotUpdated, true);
    } else {
        // The run's last START decides: one that updates after a failed one
        // (the player reconnected) ends the run with success.
        app.SetUpdateResult(0);
    }
    // Anything written ends with the player started again.
    if (flags != 0)
        if (CKvUsbMscDev* msc = app.Updater()->MscDevice())
            msc->ChipReset();
    return out;
}

}  // namespace hvx::updater
