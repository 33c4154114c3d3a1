/*
 * Forwards device steps to the updater's log, progress sink and configuration. Without an updater,
 * Log returns 0 and Config and Progress return null. The progress helpers fetch the sink through
 * Progress and do nothing when it is null, so a device step can call them unchecked.
 */
#include "updater/device/kv_device.h"

#include "updater/app/kv_progress.h"
#include "updater/app/kv_updater.h"

namespace hvx::updater {

CKvDevice::CKvDevice(CKvUpdater* updater, std::string objectName)
    : CKvBase(std::move(objectName)), updater_(updater) {}

CKvConfigInfo* CKvDevice::Config() const { return updater_ ? updater_->Config() : nullptr; }

CKvProgress* CKvDevice::Progress() const { return updater_ ? updater_->Progress() : nullptr; }

int CKvDevice::Log(const std::string& text) const { return updater_ ? updater_->Log(text) : 0; }

void CKvDevice::KeepAlive() const {
    if (CKvProgress* progress = Progress())
        progress->KeepAlive(1);
}

void CKvDevice::SetOperation(int code, int value) const {
    if (CKvProgress* progress = Progress())
        progress->SetOperation(code, value);
}

void CKvDevice::ReportDriveOperation(int base, int value, int driveIndex) const {
    if (CKvProgress* progress = Progress())
        progress->ReportDriveOperation(base, value, driveIndex);
}

}  // namespace hvx::updater
