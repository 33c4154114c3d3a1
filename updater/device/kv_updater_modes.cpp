// CKvUpdater: the mode changes of the device search (resets into recovery
// or updater mode, the download to the boot ROM, the wait for the new drive)
// and what every wait shares (the clock, the cancel event, the drive mask).

#include "platform/clock.h"
#include "platform/mtp_bus.h"
#include "platform/platform.h"
#include "platform/sync.h"
#include "platform/updater_services.h"
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_fw_component.h"
#include "updater/app/kv_progress.h"
#include "updater/device/kv_ddi_api_chip.h"
#include "updater/device/kv_ddi_api_media.h"
#include "updater/device/kv_download_reports.h"
#include "updater/device/kv_updater_search.h"

#include <cstdio>

namespace hvx::updater {

namespace {

// ResetToUpdater returns this when no reset command was sent, for example because no device is
// open or the player's updater is older than the file's.
constexpr int kNotSupported = -5;
// Checked once per 500 ms poll in WaitForNewDrive, so a wait that runs out takes about 360 polls.
constexpr std::chrono::milliseconds kDriveWaitLimit{180'000};

std::string PassFail(const char* text, int result) { return std::string(text) + (result == 0 ? " (PASS)" : " (FAIL)"); }

// " (PASS) ver: %d%.d%.d" as the log has always written it.
std::string VersionSuffix(const CKvVersionInfo& v) {
    char text[64];
    // "%.d" is a precision of zero, not a dot: no separators are printed and a zero minor or
    // revision vanishes. Version 1, 2, 3 gives "123", and 1, 0, 3 gives "13".
    std::snprintf(text, sizeof text, " (PASS) ver: %d%.d%.d", v.Major(), v.Minor(), v.Revision());
    return text;
}

// The limited firmware is exactly the one that refuses the reset command,
// but its drives are never bound, so the mass-storage device cannot erase
// its boot manager itself: the first system drive of the device's own
// allocation table is erased and the chip reset by hand.
void EraseLimitedBootManager(CKvUsbMscDev& msc) {
    CKvScsi* transport = msc.Transport();
    if (!transport)
        return;
    for (const KvAllocationEntry& e : msc.AllocationTable().entries) {
        if (e.type != 1)
            continue;
        CKvEraseLogicalDrive erase(e.driveNumber);
        // The reset goes out only after the erase succeeded; otherwise the boot manager is still
        // there and a restart would not change the mode.
        if (transport->SendCommand(erase) == 0) {
            CKvChipReset reset;
            transport->SendCommand(reset);
        }
        // Stops at the first entry of type 1 whether or not its erase worked, so no second system
        // drive is touched.
        return;
    }
}

}  // namespace

KvSearchDevices& CKvUpdater::SearchDevices() {
    // Created on first use, so callers can dereference the result without a check. The deleter is
    // bound here, where the type is known.
    if (!devices_)
        devices_ = {new KvSearchDevices, [](KvSearchDevices* d) { delete d; }};
    return *devices_;
}

// Without a cancel event the search can never be cancelled.
bool CKvUpdater::Cancelled() const { return cancel_ && cancel_->is_set(); }

// The sleep is not cut short by a cancel, so loops that call this must test Cancelled() themselves
// between pauses.
void CKvUpdater::Pause(int milliseconds, bool keepAlive) {
    if (keepAlive && progress_)
        progress_->KeepAlive(1);
    platform::Clock* clock = SearchDevices().clock;
    (clock ? *clock : platform::clock()).sleep(std::chrono::milliseconds(milliseconds));
}

std::uint32_t CKvUpdater::LogicalDrives() const {
    // SearchDevices() may create the device set on its first call, so it is not const, though this
    // query changes nothing else.
    auto* self = const_cast<CKvUpdater*>(this);
    platform::DriveView* view = self->SearchDevices().mscOptions.drives;
    // Bit 0 is A: drives A, C and D give 1 + 4 + 8 = 13. Letters outside A to Z are skipped, since
    // their shift would fall outside the mask.
    std::uint32_t mask = 0;
    for (char letter : (view ? *view : platform::current().drives()).letters())
        if (letter >= 'A' && letter <= 'Z')
            mask |= 1u << (letter - 'A');
    return mask;
}

bool CKvUpdater::MtpEnabled() {
    // A negative value means not asked yet. The bus is asked once and the answer kept, so its
    // explanation is logged a single time and a later change of the bus goes unnoticed.
    if (mtpEnabled_ < 0) {
        platform::MtpBus* bus = SearchDevices().mtpBus;
        std::string why;
        mtpEnabled_ = (bus ? *bus : platform::mtp_bus()).available(why) ? 1 : 0;
        Log(why);
    }
    return mtpEnabled_ == 1;
}

bool CKvUpdater::UpdaterImageAvailable(std::string* why) {
    const std::uint8_t index = RecoveryImageEntry(*config_);
    if (index == kNoEntry) {
        if (why)
            *why = "the drive table has no updater entry";
        return false;
    }
    CKvFwComponent image(this, index, language_);
    // An entry counts only if it opens, is not text and has content. An empty image therefore gets
    // the "not a binary image" reason below.
    if (image.GetLastError() == 0 && image.Kind() != CKvFwComponent::kKindText && image.Size() > 0)
        return true;
    if (why) {
        std::string file;
        config_->FileNameOf(index, file);
        *why = "\"" + file + "\" " + (image.GetLastError() ? "cannot be opened" : "is not a binary image");
    }
    return false;
}

int CKvUpdater::ResetToRecovery() {
    Log("Trying to Reset To Recovery.");
    KvSearchDevices& d = SearchDevices();
    int result = 0;
    // An MTP device takes precedence over a mass-storage one. If it is no longer open, nothing is
    // sent and 0 is returned, so 0 does not prove that a command went out.
    if (d.mtp) {
        if (!d.mtp->IsOpen()) {
            CloseDevice();
            return 0;
        }
        result = d.mtp->ResetToRecovery();
        Log(PassFail("Sending ResetToRecovery(0x97F3) cmd to MTP device.", result));
    } else if (d.msc) {
        result = d.msc->ResetToRecovery();
        Log(PassFail("Sending ResetToRecovery(0x42) cmd to MSC device.", result));
    } else {
        CloseDevice();
        return 0;
    }
    // A reset that went out means the device is leaving the bus.
    if (result == 0)
        CloseDevice();
    return result;
}

int CKvUpdater::EraseBootManagerAndReset() {
    Log("Trying to Erase BootManager and Reset Chip to force Recovery mode on 62xx.");
    KvSearchDevices& d = SearchDevices();
    // An MTP object that is not open falls through to the mass-storage branch instead of ending
    // the attempt.
    if (d.mtp && d.mtp->IsOpen()) {
        Log("Sending EraseBootManager(0x97F2) and ChipReset(0x97F1) cmds to MTP device.");
        d.mtp->EraseBootManagerAndChipReset();
    } else if (d.msc) {
        Log("Sending EraseLogicalDrive(BootManager) and ChipReset cmds to MSC device.");
        if (d.msc->IsLimited())
            EraseLimitedBootManager(*d.msc);
        else
            d.msc->EraseBootManagerAndChipReset();
    }
    CloseDevice();
    // Always 1, whatever the commands returned: the device is closed by now, and only a new search
    // can show which mode it came up in.
    return 1;
}

int CKvUpdater::ResetToUpdater() {
    KvSearchDevices& d = SearchDevices();
    // Stays in place on each path that sends no reset, so the device is then left open for the
    // caller to try something else.
    int result = kNotSupported;
    if (config_->IsSdk3()) {
        Log("Trying to ResetToUpdater mode on 62xx.");
        std::uint8_t index = 0xFF;
        config_->FindUpdaterEntry(index);
        CKvFwComponent file(this, index, language_);
        if (int err = file.GetLastError())
            return err;
        CKvVersionInfo fileVersion;
        file.ComponentVersion(fileVersion);
        if (d.mtp) {
            std::string text = "Sending GetUpdaterNandVersion(0x97F5, drvTag:0xFE) cmd to MTP device.";
            if (d.mtp->GetUpdaterNandVersion(versionInfo_) == 0) {
                Log(text + VersionSuffix(versionInfo_));
                // The player's own updater is used only when it is at least as new as the file's.
                // With 2.0 on the player and 2.1 in the file, no reset is sent and kNotSupported
                // is returned.
                if (!fileVersion.IsNewerThan(versionInfo_)) {
                    result = d.mtp->ResetToUpdater();
                    Log(PassFail("Sending ResetToUpdater(0x97F4) cmd to MTP device.", result));
                }
            } else {
                Log(text + " (FAIL)");
            }
        } else if (d.msc) {
            std::string text =
                "Sending GetAllocationTable(0x05), GetLogicalDriveInfo(0x12):ComponentVersion cmds to MSC device.";
            if (d.msc->GetUpdaterComponentVersion(versionInfo_) == 0) {
                Log(text + VersionSuffix(versionInfo_));
                if (!fileVersion.IsNewerThan(versionInfo_)) {
                    result = d.msc->ResetToUpdater();
                    Log(PassFail("Sending ResetToUpdater(0x44) cmd to MSC device.", result));
                }
            } else {
                Log(text + "(FAIL)");
            }
        }
    } else {
        // Here the reset is sent without comparing versions first.
        Log("Trying to ResetToUpdater mode on 63xx or 64xx.");
        if (d.mtp) {
            result = d.mtp->ResetToUpdater();
            Log(PassFail("Sending ResetToUpdater(0x97F4) cmd to MTP device.", result));
        } else if (d.msc) {
            result = d.msc->ResetToUpdater();
            Log(PassFail("Sending ResetToUpdater(0x44) cmd to MSC device.", result));
        } else {
            return kNotSupported;
        }
    }
    // After an accepted reset the open handle is stale, so the caller must search again, as
    // DoUpdate does before its second pass. After a failure the device stays open.
    if (result == 0)
        CloseDevice();
    return result;
}

int CKvUpdater::DownloadFirmware() {
    KvSearchDevices& d = SearchDevices();
    int result = 0;
    if (d.rec) {
        Log("Downloading firmware to a Player Recovery Class device...");
        result = d.rec->Download();
        // Dropped even when the download failed, so a retry has to find the device again.
        d.rec.reset();
    } else if (d.hid) {
        Log("Downloading firmware to a HID device...");
        result = d.hid->Download();
        d.hid.reset();
    }
    Log(result == 0 ? "  Done. (PASS)" : "  Done. (FAIL)");
    return result;
}

// The caller must take drivesBefore before the step that makes the drive appear. Nothing is
// returned: after a cancel or a timeout the caller has to check for itself.
void CKvUpdater::WaitForNewDrive(std::uint32_t drivesBefore, int keepAlive) {
    platform::Clock* clock = SearchDevices().clock;
    platform::Clock& c = clock ? *clock : platform::clock();
    const auto start = c.now();
    // A drive that appeared before this call skips the polling and goes straight to the settling
    // time.
    if (LogicalDrives() == drivesBefore) {
        for (;;) {
            if (Cancelled()) {
                Log("Quit waiting for a new Drive to mount.");
                return;
            }
            if (keepAlive && progress_)
                progress_->KeepAlive(1);
            c.sleep(std::chrono::milliseconds(500));
            if (LogicalDrives() != drivesBefore)
                break;
            // Tested after the drive mask, so a drive that shows up on the last poll still counts.
            if (c.now() - start > kDriveWaitLimit) {
                Log("No drive showed up after 3 minutes, so quit waiting.");
                return;
            }
        }
    }
    Log("A new Drive mounted. Wait 10 seconds for it to stablize...");
    // Ten sleeps of one second rather than a single long one, so that a cancel is noticed within
    // about a second and the progress display keeps moving.
    for (int i = 0; i < 10; ++i) {
        if (Cancelled()) {
            Log("Quit waiting for Drive to stablize.");
            return;
        }
        c.sleep(std::chrono::milliseconds(1000));
        if (keepAlive && progress_)
            progress_->KeepAlive(1);
    }
}

}  // namespace hvx::updater
