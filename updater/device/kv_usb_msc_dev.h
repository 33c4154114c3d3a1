#pragma once
// The player as a USB mass-storage device, running its normal firmware
// ("hostlink" mode) or the updater firmware. It owns the SCSI transport and
// one drive object per drive-table entry (data, system and hidden data
// drives), and offers the update every device-level step: open and identify,
// resets, the allocation table (read, compare, erase, allocate), writing and
// verifying the firmware images, formatting the hidden drives and the data
// volumes, keeping the HDS files across a re-allocation, the second data
// drive's content, the Janus and data-store initialisations, and the drive
// locks. Progress goes to the updater's progress sink and every step to its
// log.

#include "updater/app/kv_version_info.h"
#include "updater/device/kv_data_drive.h"
#include "updater/device/kv_device.h"
#include "updater/device/kv_hidden_data_drive.h"
#include "updater/device/kv_kept_images.h"
#include "updater/device/kv_scsi.h"
#include "updater/device/kv_system_drive.h"
#include "updater/device/kv_usb_msc_dev_steps.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hvx::platform {
class DriveView;
}

namespace hvx::updater {

class KvFatVolume;

// What the device takes from its surroundings; every member defaults to the
// platform's.
struct KvMscOptions {
    // The operating-system class (2 to 10).
    std::optional<int> osClass;
    // Makes the transport (a CKvScsi_Nt over the platform's drives).
    std::function<std::unique_ptr<CKvScsi>(CKvUpdater*)> makeTransport;
    // Where mounted volumes are found, for the HDS files and the second
    // data drive's folder.
    platform::DriveView* drives = nullptr;
    // A player whose media reports itself uninitialised is still opened
    // (support use: a player whose allocation was interrupted).
    bool acceptUninitializedMedia = false;
};

class CKvUsbMscDev : public CKvDevice {
public:
    static constexpr std::uint16_t kNoRomRevision = 255;
    // Folders of the current directory used by the HDS and second-drive steps.
    static constexpr const char* kHdsFolder = "HDS";

    // Builds the drive lists from the configured drive table and makes the
    // transport; GetLastError(): 0, -1 (no memory) or -27 (no transport for
    // this system).
    explicit CKvUsbMscDev(CKvUpdater* updater, KvMscOptions options = {});
    ~CKvUsbMscDev() override;
    CKvUsbMscDev(const CKvUsbMscDev&) = delete;
    CKvUsbMscDev& operator=(const CKvUsbMscDev&) = delete;

    // Finds the player (`updaterMode` 0: hostlink identity, 1: updater
    // firmware), reads its chip, ROM revision and allocation table, binds the
    // drives and reads the versions. 0 (a limited firmware is found too, see
    // IsLimited), -43 (found, media not initialised) or an error.
    int Open(int updaterMode);
    bool IsLimited() const { return limited_; }
    bool IsMediaErased() const { return mediaErased_; }
    int UpdaterMode() const { return updaterMode_; }
    std::uint8_t GetProtocolMajor() const;
    std::uint8_t GetProtocolMinor() const;
    char GetDriveLetter() const { return driveLetter_; }
    std::uint16_t ChipMajorRevision() const { return chipMajorRevision_; }
    std::uint16_t RomRevision() const { return romRevision_; }

    // Resets; on success the player leaves the bus and this object is spent.
    int ResetToRecovery();
    int ResetToUpdater();
    int ChipReset();
    // Erases system drive 0 (the boot manager) and, when that worked, resets
    // the chip. The erase's result.
    int EraseBootManagerAndChipReset();
    // The version of the updater firmware kept on the media (tag 0xFE); -48
    // when there is none.
    int GetUpdaterComponentVersion(CKvVersionInfo& version);

    // Size in bytes of the first allocation-table entry with `tag`; 0 when none.
    std::uint64_t GetDriveSize(std::uint8_t tag) const;
    // The whole content of the system or hidden drive with `tag`; -4 when
    // there is none.
    int ReadDrive(std::uint8_t tag, CKvByteArray& out);
    int WriteDrive(std::uint8_t tag, const CKvByteArray& data);
    bool HasSettingsDrive() const;

    // Media information; the NAND details (types 11 to 14) only for protocol
    // 3 and 5 on, else -5.
    int GetMediaSize(std::uint64_t& out);
    int GetMediaType(std::uint8_t& out);
    int GetMediaValue32(std::uint8_t type, std::uint32_t& out);  // 11, 12, 14
    int GetNandId(std::uint8_t (&out)[8]);                        // 13
    int GetChipSerialNumberLength(std::uint16_t& out);
    int GetChipSerialNumber(CKvByteArray& out);
    int GetDeviceProperty(std::uint8_t type, std::uint32_t& out);
    int GetChipMajorRevId(std::uint16_t& out);
    int GetROMRevId(std::uint16_t& out);
    // Protocol 4 and 5 only; `out` is false (and nothing sent) otherwise.
    int GetJanusStatus(bool& out);

    int EraseLogicalMedia(std::uint8_t flag);
    int LoadImages();
    // The wanted table, built from the drives' wanted entries in device order.
    KvAllocationTable DesiredAllocation() const;
    int AllocateLogicalMedia();
    // Reads the device's table (twice when the first read fails); `needed`
    // is 1 unless it already suits the configured drives. 0, or the second
    // read's error.
    int IsAllocationChangeNeeded(int& needed);
    // Erases, writes and verifies every system drive.
    int DownloadSystemDrives();
    // Erases and writes the hidden data drives.
    int FormatDataDrives();
    // Lays out and formats every data volume, labelled with the configured
    // volume label unless SetVolumeLabel gave another.
    int FormatVolumes();
    void SetVolumeLabel(std::optional<std::string> label) { volumeLabel_ = std::move(label); }
    // Erases and formats data volume `v` alone (-4 when no data drive of the
    // volume's tag exists). For v above 0 the volume is found and locked
    // first; on success it stays open, locked and dismounted.
    int FormatVolume(int v);
    // The file system the last FormatVolume laid out (CKvSDisk::kFat16 or
    // kFat32), whatever the preference asked for; 0 before one.
    std::uint8_t LastFileSystem() const { return lastFileSystem_; }
    // The save keeps every HDS file it can; those it cannot (unreadable on
    // the volume, or a name no PC copy can hold) are in UnkeptHds(), and the
    // result is still 0: the caller decides whether the update goes on.
    int SaveHds();
    int RestoreHds();
    const std::vector<KvUnkeptFile>& UnkeptHds() const { return unkeptHds_; }
    // Where SaveHds keeps the HDS files (default: "HDS" in the current directory).
    void SetHdsFolder(std::filesystem::path folder) { hdsFolder_ = std::move(folder); }
    int InitializeJanus();
    int InitializeDataStore();
    int TransferSecondDataDrive();
    int LockDrives();
    int UnlockDrives();
    void ReleaseDrives();
    int GetProgressSteps(std::uint16_t flags) const;
    // A new array with copies of the system drives' current (device) or
    // upgrade (image) versions; null without memory.
    std::unique_ptr<CKvVersionInfoPtrArray> GetSystemDriveVersions(bool upgrade) const;
    const CKvVersionInfo& CurrentProductVersion() const { return currentProduct_; }
    const CKvVersionInfo& UpgradeProductVersion() const { return upgradeProduct_; }

    // The table as last read (empty when media is erased).
    const KvAllocationTable& AllocationTable() const { return table_; }
    // Reads the device's table again into AllocationTable(); logged.
    int ReadAllocationTable();

    int SystemDriveCount() const { return systemCount_; }
    int DataDriveCount() const { return dataCount_; }
    int HiddenDriveCount() const { return hiddenCount_; }
    int VolumeCount() const { return volumeCount_; }
    CKvSystemDrive* SystemDrive(int i) const;
    CKvDataDrive* DataDrive(int i) const;
    CKvHiddenDataDrive* HiddenDrive(int i) const;
    CKvScsi* Transport() const { return transport_.get(); }
    int OsClass() const { return osClass_; }

private:
    int CreateTransport();
    void BuildDriveLists();
    int InitDrives(bool bound);
    void ReadVersions();
    const KvAllocationEntry* TableEntry(std::uint8_t type, std::uint8_t tag) const;
    // Copies the device's entries into the drives after an allocation.
    void TakeTableEntries();
    // Sends a command built for this device; its construction error or the
    // transport's result.
    int Send(CKvDdiApi& command);
    int AbandonAfter(int result);
    bool NandDetailsSupported() const;
    bool VolumeMatches(int v) const;
    CKvSystemDrive* DriveWithTag(std::uint8_t tag) const;
    int RunInitCommand(std::unique_ptr<CKvDdiApi> command);
    // Unlock, close; open, lock, unlock, take the letter, close.
    int VisitVolume(int index, char& letter);
    std::optional<std::filesystem::path> VolumeRoot(char letter) const;
    int CopyHdsFiles(bool restore);
    // Opens and locks the current volume; where the system holds it
    // mounted, it is dismounted first and locked again.
    int OpenAndLockVolume();
    // The files of data volume `v` (the current volume) read through its
    // sectors; the volume is open and locked.
    int OpenVolumeFiles(int v, std::unique_ptr<KvFatVolume>& out);
    // The HDS and second-drive steps through the FAT volume itself, used
    // where the system shows no mount of the volume.
    int SaveHdsThroughVolume(const std::filesystem::path& pcFolder);
    // Root entries the first data volume will hold for files once the update
    // formatted it (SIZE_MAX where its root grows, FAT32).
    std::size_t NewRootRoom();
    int RestoreHdsThroughVolume(const std::filesystem::path& pcFolder);
    // Reads the HDS files of `pcFolder` back from the data volume's sectors
    // and deletes each PC copy the volume holds exactly; the others stay
    // (logged with why) and make the result -13.
    int RemoveHdsCopiesReadBack(const std::filesystem::path& pcFolder);
    int CopyTreeThroughVolume(const std::filesystem::path& source, long count);

    KvMscOptions options_;
    int osClass_;
    std::unique_ptr<CKvScsi> transport_;
    std::unique_ptr<CKvDataDrivePtrArray> dataDrives_;
    std::unique_ptr<CKvSystemDrivePtrArray> systemDrives_;
    std::unique_ptr<CKvHiddenDataDrivePtrArray> hiddenDrives_;
    int systemCount_ = 0;
    int dataCount_ = 0;
    int hiddenCount_ = 0;
    int volumeCount_ = 0;
    std::unique_ptr<CKvVersionInfoPtrArray> currentVersions_;
    std::unique_ptr<CKvVersionInfoPtrArray> upgradeVersions_;
    CKvVersionInfo currentProduct_;
    CKvVersionInfo upgradeProduct_;
    KvAllocationTable table_;
    bool mediaErased_ = false;
    std::uint8_t lastFileSystem_ = 0;
    bool limited_ = false;
    std::uint16_t chipMajorRevision_ = 0;
    std::uint16_t romRevision_ = kNoRomRevision;
    char driveLetter_ = 0;
    int updaterMode_ = 0;
    std::optional<std::string> volumeLabel_;
    std::filesystem::path hdsFolder_;
    std::vector<KvUnkeptFile> unkeptHds_;
};

}  // namespace hvx::updater
