#pragma once
// Typed configuration of the updater, read from the program's configuration
// resources: switches of the update procedure, identification texts, the
// About box values and the drive table.

#include "updater/app/kv_base.h"
#include "updater/app/kv_drive_table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hvx::updater {

class CKvBaseToResource;

class CKvConfigInfo : public CKvBase {
public:
    CKvConfigInfo() : CKvBase("CKvConfigInfo") {}

    // Reads every value from the resources (a missing or oversized value keeps
    // its default) and rebuilds the drive table. 0, or -1 when the table
    // cannot be allocated. Never throws.
    int Load(CKvBaseToResource* resource);

    // Fields.
    int TwoDataDrives() const { return twoDataDrives_; }
    int HasSecondDriveFolder() const { return hasSecondDriveFolder_; }
    const std::string& SecondDriveFolder() const { return secondDriveFolder_; }
    CKvBaseToResource* Resource() const { return resource_; }
    std::uint8_t FileSystem() const { return fileSystem_; }
    int FilesFirst() const { return filesFirst_; }
    int RecoverMtpAndLimited() const { return recoverMtpAndLimited_; }
    int ForceRecovery() const { return forceRecovery_; }
    std::uint16_t FirmwareHeaderFlags() const { return firmwareHeaderFlags_; }
    int MinimalErase() const { return minimalErase_; }
    int MinimalFormat() const { return minimalFormat_; }
    int MinimalConfirmation() const { return minimalConfirmation_; }
    int ShowDatabaseNotice() const { return showDatabaseNotice_; }
    int DialogLayout() const { return dialogLayout_; }
    int StopAfterDownload() const { return stopAfterDownload_; }
    int StopBeforeHds() const { return stopBeforeHds_; }
    int SplashAboutBox() const { return splashAboutBox_; }
    std::uint16_t SplashBitmapId() const { return splashBitmapId_; }

    void SetFileSystem(std::uint8_t value) { fileSystem_ = value; }
    void SetTwoDataDrives(int flag) { twoDataDrives_ = flag; }
    void SetSecondDriveFolder(const std::string& folder) {
        secondDriveFolder_ = folder;
        hasSecondDriveFolder_ = 1;
    }
    void SetFirmwareHeaderFlags(std::uint16_t flags) { firmwareHeaderFlags_ = flags; }

    // Values read on demand; each gives -28 while no resource is attached.
    bool IsSdk3() const;
    bool IsSdk5() const;
    int BaseSdk(std::string& out) const;
    int Title(std::string& out, std::size_t limit = 130) const;
    int ProductText(std::string& out) const;
    int LegalNoticeText(std::string& out) const;
    int DeviceVendorText(std::string& out) const;
    int DeviceProductText(std::string& out) const;
    int MtpManufacturer(std::string& out) const;
    int MtpVendorId(std::uint16_t& out) const;
    int MtpProductId(std::uint16_t& out) const;
    int MtpAltProductId(std::uint16_t& out) const;
    int VolumeLabel(std::string& out) const;
    int AutostartDefault(int& out) const;
    int AutoquitDefault(int& out) const;
    int BoundResourceCount(std::uint32_t& out) const;
    // The 16-bit language ids of the "Language" list (empty: no list).
    int LanguageList(std::vector<std::uint16_t>& out) const;
    // Program version parts (ids 250 to 253).
    int VersionParts(int (&parts)[4]) const;
    static const char* ProgramFileName() { return "KvUpdaterApp.exe"; }
    static const char* SecondDriveFolderDefault() { return "recover"; }

    // Drive table. Indexes 0 to EntryCount() are valid, the last being the
    // updater entry; others give -9.
    std::uint8_t EntryCount() const { return entryCount_ & 0xFF; }
    int CountSystemDrives(int& out) const;
    int CountDataDrives(int& out) const;
    int CountHiddenDrives(int& out) const;
    int TypeOf(int index, std::int8_t& out) const;
    int TagOf(int index, std::uint8_t& out) const;
    int FileNameOf(int index, std::string& out) const;
    int DescriptionOf(int index, std::string& out) const;
    int SizeOf(int index, std::uint64_t& out) const;
    int FindUpdaterEntry(std::uint8_t& out) const;
    int FindEmptyTag(std::uint8_t& out) const;
    int FindFirstImage(std::uint8_t& out) const;
    std::uint8_t FindTag(std::uint8_t tag) const;
    std::string DumpDriveTable() const;
    // Entries whose text had unusable fields, described for the log.
    const std::vector<std::string>& DriveTableProblems() const { return problems_; }

private:
    const DriveEntry* Entry(int index) const;
    int ReadText(int id, std::size_t limit, std::string& out) const;
    int ReadU16(int id, std::uint16_t& out) const;

    int twoDataDrives_ = 0;
    int hasSecondDriveFolder_ = 0;
    std::string secondDriveFolder_;
    CKvBaseToResource* resource_ = nullptr;
    std::uint8_t fileSystem_ = 1;
    int filesFirst_ = 1;
    int recoverMtpAndLimited_ = 1;
    int forceRecovery_ = 1;
    std::uint16_t firmwareHeaderFlags_ = 0;
    int minimalErase_ = 0;
    int minimalFormat_ = 0;
    int minimalConfirmation_ = 0;
    int showDatabaseNotice_ = 0;
    int dialogLayout_ = 0;
    int stopAfterDownload_ = 0;
    int stopBeforeHds_ = 0;
    int splashAboutBox_ = 0;
    std::uint16_t splashBitmapId_ = 0;
    std::uint16_t entryCount_ = 0;
    std::vector<DriveEntry> table_;
    std::vector<std::string> problems_;
};

}  // namespace hvx::updater
