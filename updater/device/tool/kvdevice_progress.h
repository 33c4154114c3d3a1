#pragma once
// The progress of a kvdevice update, as the dialog's bars would show it:
// step n of the total the device layer announced, the operation's text and
// the percentage. On a terminal one line redrawn in place; otherwise a plain
// line per operation; with --json one event object per line. Each
// operation's text also goes to the log behind "*", as the dialog logs it.

#include "updater/app/kv_progress.h"

#include <ostream>
#include <string>

namespace hvx::updater {
class CKvResource;
class CKvBaseToLogger;
}  // namespace hvx::updater

namespace hvx::kvdevice {

enum class ProgressStyle { Bar, Lines, Json };

class UpdateProgress : public updater::CKvProgress {
public:
    UpdateProgress(ProgressStyle style, updater::CKvResource& resource, updater::CKvBaseToLogger* log,
                   std::ostream& out, int firstImage);
    ~UpdateProgress() override;

    void SetTotalSteps(int steps) override;
    void ReportDriveOperation(int base, int value, int driveIndex) override;
    void SetOperation(int code, int value) override;
    void KeepAlive(int) override;
    void StepIt() override;
    void RefreshDeviceInfo() override {}

    // Clears a bar drawn in place, so a message can follow on its own line.
    void Clear();
    int Step() const { return step_; }
    int Total() const { return total_; }

private:
    int Percent() const;
    void Emit(bool newOperation);

    ProgressStyle style_;
    updater::CKvResource& resource_;
    updater::CKvBaseToLogger* log_;
    std::ostream& out_;
    int firstImage_;  // drive table index of the first firmware image
    int total_ = 0;
    int step_ = 0;
    int code_ = 0;
    int ticks_ = 0;
    std::string text_;
    bool drawn_ = false;
};

}  // namespace hvx::kvdevice
