// CKvUsbMscDev: writing the media: the firmware images of the system
// drives (erase, write, verify), the hidden data drives, and the FAT layout
// of every data volume.

#include "updater/device/kv_usb_msc_dev.h"

#include "updater/app/kv_config_info.h"
#include "updater/device/kv_drive_text.h"
#include "updater/device/kv_formatter.h"

namespace hvx::updater {

// Each drive is erased and written in turn, and verification starts only when all of them are
// written. The first error ends the run, which leaves the drives before it rewritten and those
// after it untouched.
int CKvUsbMscDev::DownloadSystemDrives() {
    if (int err = ReadAllocationTable())
        return err;
    // Must come before the first Erase, because the drives are addressed by the numbers in these
    // entries.
    TakeTableEntries();
    KeepAlive();

    int total = 0;
    for (int i = 0; i < systemCount_; ++i) {
        CKvSystemDrive* drive = SystemDrive(i);
        ReportDriveOperation(29, 1, drive->GetIndex());
        if (int err = drive->Erase())
            return Fail(err);
        KeepAlive();
        int chunks = 0;
        if (int err = drive->WriteContent(&chunks))
            return Fail(err);
        total += chunks;
    }
    ReadVersions();
    // The verify pass reports against the chunks counted while writing: drives of 10, 4 and 6
    // chunks give a total of 20.
    SetOperation(6, total);
    for (int i = 0; i < systemCount_; ++i)
        if (int err = SystemDrive(i)->VerifyImage())
            return Fail(err);
    return 0;
}

// Works on the entries the drives already have; unlike DownloadSystemDrives it does not read the
// table first. Without a configuration the header flags count as 0, so from protocol 6 on the
// Janus drive is skipped, while protocol 5 and below always has it erased and written.
int CKvUsbMscDev::FormatDataDrives() {
    const std::uint8_t major = GetProtocolMajor();
    const std::uint16_t headerFlags = Config() ? Config()->FirmwareHeaderFlags() : 0;
    for (int j = 0; j < hiddenCount_; ++j) {
        CKvHiddenDataDrive* drive = HiddenDrive(j);
        // Newer firmware keeps its Janus drive itself unless the header says
        // otherwise.
        if (drive->GetTag() == kTagJanus && major >= 6 && !(headerFlags & kHeaderFlagSelfManagedStores))
            continue;
        ReportDriveOperation(7, 1, drive->GetIndex());
        if (int err = drive->Erase())
            return Fail(err);
        KeepAlive();
        int chunks = 0;
        if (int err = drive->WriteContent(&chunks))
            return Fail(err);
    }
    return 0;
}

// Data volume v belongs to the drive whose tag lies 16 * v above kTagData, so volume 2 needs
// kTagData + 32. A missing drive does not match.
bool CKvUsbMscDev::VolumeMatches(int v) const {
    const CKvDataDrive* drive = DataDrive(v);
    return drive && drive->GetTag() == kTagData + 16 * v;
}

int CKvUsbMscDev::FormatVolumes() {
    if (!transport_)
        return Fail(-27);
    for (int v = 0; v < volumeCount_; ++v) {
        // A volume without a matching drive is passed over here, whereas a direct call of
        // FormatVolume for it returns -4.
        if (!VolumeMatches(v))
            continue;
        if (int err = FormatVolume(v))
            return err;
        // Each volume but the last is released before the next is opened. With two volumes, volume
        // 0 is unlocked and closed and volume 1 stays open and locked for the caller.
        if (v < volumeCount_ - 1) {
            transport_->UnlockVolume();
            transport_->CloseVolume();
        }
    }
    return 0;
}

int CKvUsbMscDev::FormatVolume(int v) {
    if (!transport_)
        return Fail(-27);
    if (!VolumeMatches(v))
        return Fail(-4);
    std::string label;
    // A label given through SetVolumeLabel wins even when it is an empty string; the configured
    // one is used only when none was set.
    if (volumeLabel_)
        label = *volumeLabel_;
    else if (Config())
        Config()->VolumeLabel(label);

    CKvDataDrive* drive = DataDrive(v);
    // Nothing is opened or locked here for volume 0, so the caller must have done that already.
    if (v > 0) {
        if (int err = transport_->OpenByDriveLetter(v, updaterMode_))
            return Fail(err);
        if (int err = transport_->OpenVolume())
            return Fail(err);
        if (int err = transport_->LockVolume())
            return Fail(err);
    }
    // A drive allocated without the firmware step has not seen the new
    // table yet; erasing it by its old number would hit another drive.
    if (drive->CurrentEntry().driveNumber == CKvDrive::kUnbound) {
        if (int err = ReadAllocationTable())
            return err;
        TakeTableEntries();
    }
    CKvFormatter formatter(Updater(), drive, transport_.get(), osClass_, updaterMode_);
    SetOperation(51, 2);
    KeepAlive();
    if (int err = drive->Erase())
        return Fail(err);
    KeepAlive();

    Log(DriveLogLine(" Formatting Volume %c, Data Drive[%d] on Logical Drive %d, tag: 0x%02x",
                     transport_->GetDriveLetter() ? transport_->GetDriveLetter() : '?', v,
                     drive->CurrentEntry().driveNumber, drive->GetTag()));
    const int err = formatter.Format(mediaErased_ ? 1 : 0, label.c_str(), label.size(), v);
    lastFileSystem_ = err ? 0 : formatter.WrittenFatType();
    Log(err ? "  FAIL" : "  PASS");
    return Result(err);
}

}  // namespace hvx::updater
