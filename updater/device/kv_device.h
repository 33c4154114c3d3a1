#pragma once
// The base of the updater's device objects: the updater they belong to (not
// owned), through which the log, the progress sink, the error holder and the
// configuration are reached, and the small helpers every device step uses.

#include "updater/app/kv_base.h"

#include <string>

namespace hvx::updater {

class CKvConfigInfo;
class CKvProgress;
class CKvUpdater;

class CKvDevice : public CKvBase {
public:
    CKvDevice(CKvUpdater* updater, std::string objectName);
    ~CKvDevice() override = default;

    CKvUpdater* Updater() const { return updater_; }

protected:
    CKvConfigInfo* Config() const;
    CKvProgress* Progress() const;
    int Log(const std::string& text) const;
    // Lets the window run between device steps (KeepAlive(1)).
    void KeepAlive() const;
    void SetOperation(int code, int value) const;
    void ReportDriveOperation(int base, int value, int driveIndex) const;
    // Keeps a failure as the last error and hands it back (0 passes through).
    int Result(int code) { return code ? Fail(code) : 0; }

private:
    CKvUpdater* updater_;
};

}  // namespace hvx::updater
