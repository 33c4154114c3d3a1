#pragma once
// The media update of one player: keep its hidden drives (and HDS files) on
// the PC, erase and re-allocate the media, write the firmware images, format
// the data drive and put the kept content back. The device steps come
// through KvMediaSteps so that the order of steps can be followed without a
// player; KvMscMediaSteps is the real one over the mass-storage device.

#include "updater/device/kv_kept_images.h"
#include "updater/device/kv_usb_msc_dev_steps.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace hvx::updater {

class CKvUpdater;
class CKvUsbMscDev;

class KvMediaSteps {
public:
    virtual ~KvMediaSteps() = default;
    // Bytes of the drive with `tag`; 0 when the table has none.
    virtual std::uint64_t DriveSize(std::uint8_t tag) = 0;
    virtual int ReadDrive(std::uint8_t tag, std::vector<std::uint8_t>& out) = 0;
    virtual int WriteDrive(std::uint8_t tag, const std::vector<std::uint8_t>& bytes) = 0;
    virtual bool HasSettingsDrive() = 0;
    virtual std::uint8_t ProtocolMajor() = 0;
    // The HDS files into (out of) `folder` on the PC; a restore deletes each
    // file the player read back equal and keeps the others. The save keeps
    // every file it can and lists the others in `unkept` (still 0); -39
    // only when the data volume holds no FAT file system at all.
    virtual int SaveHds(const std::filesystem::path& folder, std::vector<KvUnkeptFile>& unkept) = 0;
    virtual int RestoreHds(const std::filesystem::path& folder) = 0;
    virtual int EraseLogicalMedia() = 0;
    virtual int AllocateLogicalMedia() = 0;
    virtual int DownloadSystemDrives() = 0;
    virtual int FormatDataDrives() = 0;
    virtual int FormatVolumes() = 0;
    virtual int InitializeJanus() = 0;
    virtual int InitializeDataStore() = 0;
    virtual int TransferSecondDataDrive() = 0;
};

class KvMscMediaSteps : public KvMediaSteps {
public:
    explicit KvMscMediaSteps(CKvUsbMscDev& msc) : msc_(msc) {}
    std::uint64_t DriveSize(std::uint8_t tag) override;
    int ReadDrive(std::uint8_t tag, std::vector<std::uint8_t>& out) override;
    int WriteDrive(std::uint8_t tag, const std::vector<std::uint8_t>& bytes) override;
    bool HasSettingsDrive() override;
    std::uint8_t ProtocolMajor() override;
    int SaveHds(const std::filesystem::path& folder, std::vector<KvUnkeptFile>& unkept) override;
    int RestoreHds(const std::filesystem::path& folder) override;
    int EraseLogicalMedia() override;
    int AllocateLogicalMedia() override;
    int DownloadSystemDrives() override;
    int FormatDataDrives() override;
    int FormatVolumes() override;
    int InitializeJanus() override;
    int InitializeDataStore() override;
    int TransferSecondDataDrive() override;

private:
    CKvUsbMscDev& msc_;
};

// Hidden drives and the names of their kept images.
inline constexpr std::uint8_t kSettingsDriveTag = 0x0C;
inline constexpr std::uint8_t kJanusDriveTag = 0x0B;
inline constexpr const char* kSettingsImage = "settings.bin";
inline constexpr const char* kJanusImage = "janus.bin";
inline constexpr std::uint8_t kDataDriveTag = 0x0A;
// The HDS files' folder among a player's kept images.
inline constexpr const char* kHdsFolderName = "HDS";

class KvMediaUpdate {
public:
    KvMediaUpdate(CKvUpdater& updater, KvMediaSteps& steps, const KvKeptImages& kept)
        : updater_(updater), steps_(steps), kept_(kept) {}

    // Keeps drive `tag` as `name`. 0 when the drive does not exist; a read,
    // write or read-back failure is an error (-13 for the file).
    int SaveDriveToFile(std::uint8_t tag, const std::string& name);
    // Writes a kept image back, reads it back, and deletes it only when the
    // drive then holds it exactly. 0 when there is nothing to restore or the
    // image had to stay (see Notes()); -13 when it cannot be read.
    int RestoreDriveFromFile(std::uint8_t tag, const std::string& name);
    int UpdateMedia(std::uint16_t flags);

    // Asked before the erase when HDS files of the player cannot be kept:
    // true goes on without them (they are lost), false (and no question)
    // stops the update with kErrUnreadableFile, nothing erased.
    std::function<bool(const std::vector<KvUnkeptFile>&)> goOnWithout;
    // The player's files that could not be kept, and why: the update went
    // on without them, or (kErrUnreadableFile) stopped for them.
    const std::vector<KvUnkeptFile>& LeftOut() const { return left_out_; }

    // Kept images that stayed on the PC, with their path and why, one a line.
    const std::vector<std::string>& Notes() const { return notes_; }
    // The same, as paths and reasons.
    const std::vector<KvKeptFile>& Kept() const { return kept_files_; }

private:
    int Log(const std::string& text);
    void Keep(const std::string& name, const std::string& why);
    // Saves the HDS files into a folder of their own, which counts as kept
    // only once the save is complete. 0 also when there was none to save.
    int SaveHds(bool& kept);
    // The step's result once the files it could not keep were asked about:
    // kErrUnreadableFile unless the update may go on without them.
    int DecideOnUnkept(const std::vector<KvUnkeptFile>& unkept);
    // Adds the HDS files the player holds now to those an interrupted
    // update left, where they have none of that name: they went back to the
    // player already (or are new), and the erase would take them.
    int AddPlayersHdsFiles(const std::filesystem::path& folder);
    // Forgets the images this update saved, after a failure before anything
    // on the player was erased: the player still holds their content, and an
    // image kept now would be written back over newer content later.
    void DropSavedImages();

    CKvUpdater& updater_;
    KvMediaSteps& steps_;
    const KvKeptImages& kept_;
    std::vector<std::string> notes_;
    std::vector<KvKeptFile> kept_files_;
    std::vector<KvUnkeptFile> left_out_;
    std::vector<std::string> saved_;  // saved by this update, not left by another
};

}  // namespace hvx::updater
