#pragma once
// The progress sink through which the update procedure and the device classes
// report progress and keep the window alive during long steps. The main
// dialog implements it and decides what each operation code shows.

namespace hvx::updater {

class CKvProgress {
public:
    virtual ~CKvProgress() = default;
    virtual void SetTotalSteps(int steps) = 0;
    virtual void ReportDriveOperation(int base, int value, int driveIndex) {}
    virtual void SetOperation(int code, int value) = 0;
    virtual void KeepAlive(int) = 0;
    virtual void StepIt() = 0;
    virtual void Reserved() {}
    virtual void RefreshDeviceInfo() = 0;
    virtual int Begin() {
        active_ = true;
        return 0;
    }
    virtual void End() { active_ = false; }
    bool IsActive() const { return active_; }

private:
    bool active_ = false;
};

}  // namespace hvx::updater
