#pragma once
// The main dialog of a run without a display (no DISPLAY, or a desktop that
// cannot be reached) that was asked to update by itself (/silent or
// /autostart): the same detection, START and end as the window, with the
// log as its face. A question is answered as the window would answer it
// without a user: yes in a silent run, no otherwise (nothing unasked).

#include "platform/sync.h"
#include "updater/app/kv_application.h"
#include "updater/app/kv_progress.h"
#include "updater/device/kv_update_road.h"

#include <atomic>

namespace hvx::updater {

class KvHeadlessDialog : public MainDialog, public CKvProgress, public KvUpdateFace {
public:
    KvHeadlessDialog(CKvUpdaterApplication& app, int layout);
    ~KvHeadlessDialog() override;

    // MainDialog. A detection runs when one is due: at first, and after a
    // device change, until a player is ready.
    void PumpMessages() override;
    void RunModal() override {}
    void ShowModeless(bool) override {}
    bool StartEnabled() const override { return ready_; }
    void Start() override;
    void Close() override {}
    void RunUntilClosed() override {}
    int DetectionResult() const override { return detection_; }
    bool HasWindow() const override { return false; }

    // CKvProgress: each operation's text goes to the log, as the window logs it.
    void SetTotalSteps(int) override {}
    void SetOperation(int code, int value) override;
    void KeepAlive(int) override {}
    void StepIt() override {}
    void RefreshDeviceInfo() override {}

    // KvUpdateFace: the option boxes as the window would start them.
    bool Minimal() const override { return layout_ == 1; }
    bool FormatDataChecked() const override { return formatData_; }
    void CheckFormatData() override { formatData_ = true; }
    bool FullEraseShown() const override { return layout_ == 3; }
    bool FullEraseChecked() const override { return fullErase_; }
    void CheckFullErase() override { fullErase_ = true; }
    bool AskYesNo(int id) override;
    void ReportError(int code) override;

private:
    void Detect();

    CKvUpdaterApplication& app_;
    CKvUpdater& updater_;
    int layout_;
    bool formatData_ = false;
    bool fullErase_ = false;
    bool ready_ = false;
    int detection_ = 0;
    int lastRoadReport_ = 0;
    std::atomic<bool> detectionDue_{true};
    platform::Event cancel_{platform::Event::Reset::Manual};
};

}  // namespace hvx::updater
