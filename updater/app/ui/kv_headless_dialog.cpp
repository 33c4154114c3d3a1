/*
 * Drives an update without a window: PumpMessages runs a detection when one is due, and Start then
 * runs the update road on the caller's thread. The same object is the updater's progress sink and
 * the road's face, so status texts go to the log and the road's questions and errors come back
 * here. The device notifier's callback only raises detectionDue_; the search itself waits for the
 * next PumpMessages. The destructor stops that notifier first, because its callback writes to this
 * object.
 */
#include "updater/app/ui/kv_headless_dialog.h"

#include "platform/platform.h"
#include "updater/app/kv_cmd_line.h"
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_updater.h"
#include "updater/app/ui/kv_dialog_rules.h"
#include "updater/app/ui/kv_start_action.h"
#include "updater/device/kv_updater_search.h"

namespace hvx::updater {

namespace {
constexpr int kAskFormatAtStart = 3631;
constexpr int kStringDownloadStarted = 3207;
}  // namespace

KvHeadlessDialog::KvHeadlessDialog(CKvUpdaterApplication& app, int layout)
    : app_(app), updater_(*app.Updater()), layout_(layout) {
    const CKvConfigInfo& config = *updater_.Config();
    const CKvCmdLineProcessor& cmd = *app_.CmdLine();
    // With no boxes to click, the options start from the configuration or the command line, and
    // either erase setting also turns formatting on. Layout 1 leaves both flags false here.
    if (!Minimal())
        formatData_ = config.MinimalFormat() || config.MinimalErase() || cmd.Format() || cmd.EraseMedia();
    if (FullEraseShown())
        fullErase_ = config.MinimalErase() || cmd.EraseMedia();
    updater_.SetProgress(this);
    updater_.SetCancelEvent(&cancel_);
    platform::current().device_notifier().start([this](platform::DeviceChange) { detectionDue_ = true; });
}

KvHeadlessDialog::~KvHeadlessDialog() {
    platform::current().device_notifier().stop();
    if (updater_.Progress() == this)
        updater_.SetProgress(nullptr);
    updater_.SetCancelEvent(nullptr);
}

void KvHeadlessDialog::PumpMessages() {
    // The exchange clears the request before the search starts, so a device change during Detect
    // leaves a new request behind instead of being lost.
    if (!ready_ && detectionDue_.exchange(false))
        Detect();
}

void KvHeadlessDialog::Detect() {
    SetOperation(kOpSearching, 10);
    // A player whose media is erased is found as the update finds it.
    updater_.SearchDevices().mscOptions.acceptUninitializedMedia = true;
    detection_ = updater_.FindAndPrepareDevice(0);
    if (detection_ != 0)
        app_.ReportError(detection_);
    ready_ = updater_.IsDeviceOpen();
    if (ready_) {
        SetOperation(kOpReady, 0);
        updater_.Log("START button enabled.");
    } else {
        SetOperation(kOpConnectDevice, 0);
    }
    // The player is not kept open between detection and START; ready_ holds what was seen while it
    // was open.
    if (updater_.Mode() != DeviceMode::None)
        updater_.CloseDevice();
}

void KvHeadlessDialog::Start() {
    updater_.Log("<User clicked START.>");
    const CKvCmdLineProcessor& cmd = *app_.CmdLine();
    KvStartOutcome outcome;
    if (!Minimal() && formatData_ && updater_.Config()->MinimalFormat() && !cmd.Default() &&
        !AskYesNo(kAskFormatAtStart)) {
        // Declined before CKvProgress::Begin, so no End is owed. Result 0 with flags 0 makes
        // FinishStart choose NotUpdated.
        outcome = FinishStart(app_, 0, 0, 0);
    } else {
        CKvProgress::Begin();
        std::string started;
        app_.Resource()->LoadString(kStringDownloadStarted, started, true);
        updater_.Log(started);
        if (std::uint16_t forced = cmd.ForcedLanguage())
            updater_.SetLanguage(forced);
        KvUpdateRoad road(updater_, *this, SwitchesOf(cmd));
        const int result = road.DoUpdate();
        outcome = FinishStart(app_, result, road.Flags(), lastRoadReport_);
        CKvProgress::End();
    }
    SetOperation(outcome.StatusCode(), 1);
}

void KvHeadlessDialog::SetOperation(int code, int) {
    std::string text;
    app_.Resource()->OperationText(code, text);
    updater_.Log("*" + text);
}

bool KvHeadlessDialog::AskYesNo(int id) { return AskUpdateQuestion(app_, id); }

void KvHeadlessDialog::ReportError(int code) {
    lastRoadReport_ = code;
    app_.ReportError(code);
}

}  // namespace hvx::updater
