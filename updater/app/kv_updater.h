#pragma once
// The updater object: what the update procedure and the device classes share
// (configuration, resources, command line, log, error holder, progress sink,
// update language), the upgrade versions of the firmware files, and the
// device search that finds the player in whatever mode it is in and brings it
// into one that accepts firmware. The search and its device objects live in
// the device layer (kv_updater_search.cpp there), so that this object can be
// made and used without it.

#include "updater/app/kv_base.h"
#include "updater/app/kv_error.h"
#include "updater/app/kv_fw_files.h"
#include "updater/app/kv_version_info.h"

#include <cstdint>
#include <memory>
#include <string>

namespace hvx::platform {
class Event;
}

namespace hvx::updater {

// What the open device object is; the three-letter texts are the dialog's.
enum class DeviceMode : std::uint16_t {
    None = 0,
    Recovery = 1,
    Mtp = 2,
    HostlinkMsc = 3,
    LimitedMsc = 4,
    UpdaterMsc = 5,
    Hid = 6,
};
const char* DeviceModeText(DeviceMode mode);

enum class SearchKind : int {
    Any = 0,
    MtpThenRecoveryOrHid = 1,
    HostlinkOrLimitedMsc = 2,
    UpdaterMsc = 3,
    RecoveryOrHid = 4,
};

// The device objects of a search, owned by the updater (defined with the search).
struct KvSearchDevices;

class CKvConfigInfo;
class CKvUsbMscDev;
class CKvResource;
class CKvCmdLineProcessor;
class CKvBaseToLogger;
class CKvProgress;

class CKvUpdater : public CKvBase {
public:
    explicit CKvUpdater(CKvConfigInfo* config);
    ~CKvUpdater() override;
    CKvUpdater(const CKvUpdater&) = delete;
    CKvUpdater& operator=(const CKvUpdater&) = delete;

    void AttachResource(CKvResource* resource);
    void AttachCmdLine(CKvCmdLineProcessor* processor) { cmdLine_ = processor; }
    void AttachLogger(CKvBaseToLogger* logger) { logger_ = logger; }
    void SetProgress(CKvProgress* progress) { progress_ = progress; }

    CKvConfigInfo* Config() const { return config_; }
    CKvResource* Resource() const { return resource_; }
    CKvCmdLineProcessor* CmdLine() const { return cmdLine_; }
    CKvProgress* Progress() const { return progress_; }
    CKvError& Error() { return error_; }
    // The firmware files of this run, each read once.
    KvFwFiles& FwFiles() { return fwFiles_; }

    // Writes a log line when a logger is attached; 0 or the logger's result.
    int Log(const std::string& text);

    // The language of the firmware's language resources.
    std::uint16_t Language() const { return language_; }
    void SetLanguage(std::uint16_t language) { language_ = language; }

    // Loads every system-drive file; the first image's product version is the
    // upgrade version. `versionsOut` (when given) receives a new array with
    // the component versions, one per system drive.
    int GetUpgradeVersions(CKvVersionInfo* upgradeVersion, std::unique_ptr<CKvVersionInfoPtrArray>* versionsOut);
    // The cached upgrade version, computing it on first use.
    int GetUpgradeVersion(CKvVersionInfo* upgradeVersion);

    // --- Device search and mode changes (defined in the device layer) ---
    // The dialog's cancel event (manual reset, not owned); every wait polls it.
    void SetCancelEvent(platform::Event* cancel) { cancel_ = cancel; }
    bool Cancelled() const;

    int FindAndPrepareDevice(int interactive);
    int FindDevice(SearchKind kind);
    int FindMtpDevice();
    int FindMscDevice(SearchKind kind);
    int FindRecoveryOrHidDevice();
    int ResetToRecovery();
    int ResetToUpdater();
    int EraseBootManagerAndReset();
    int DownloadFirmware();
    void WaitForNewDrive(std::uint32_t drivesBefore, int keepAlive);
    void CloseDevice();
    // Whether MTP is used on this system; decided (and logged) once.
    bool MtpEnabled();
    // Whether the image a recovery or HID download needs can be loaded;
    // `why` names the entry's file when it cannot.
    bool UpdaterImageAvailable(std::string* why = nullptr);
    // The logical-drive mask: bit n for drive letter 'A' + n.
    std::uint32_t LogicalDrives() const;

    DeviceMode Mode() const { return mode_; }
    bool IsDeviceOpen() const { return mode_ != DeviceMode::None && mode_ != DeviceMode::Recovery; }
    bool IsUpdaterMsc() const { return mode_ == DeviceMode::UpdaterMsc; }
    bool IsRecovery() const { return mode_ == DeviceMode::Recovery; }
    bool IsHid() const { return mode_ == DeviceMode::Hid; }
    bool IsMtp() const { return mode_ == DeviceMode::Mtp; }
    bool IsMsc() const { return mode_ == DeviceMode::HostlinkMsc || mode_ == DeviceMode::UpdaterMsc; }
    bool IsLimited() const { return mode_ == DeviceMode::LimitedMsc; }
    bool IsMtpOrLimited() const { return mode_ == DeviceMode::Mtp || mode_ == DeviceMode::LimitedMsc; }

    // Pass-throughs to the open mass-storage device: -26 without one.
    int GetProtocolVersionMajor(std::uint8_t& out);
    int GetProtocolVersionMinor(std::uint8_t& out);
    int GetDataDriveLetter(char& out);
    int GetDeviceVersion(CKvVersionInfo& out);
    int LockDrives();
    int UnlockDrives();
    int GetProgressSteps(std::uint16_t flags, int& out);
    void ReleaseDrives();
    int ChipReset();
    // The open mass-storage device, or null.
    CKvUsbMscDev* MscDevice() const;

    // The search's device objects; tests and tools may give them other
    // surroundings (buses, system class) before the first search.
    KvSearchDevices& SearchDevices();

private:
    void SetMode(DeviceMode mode) { mode_ = mode; }
    // Sleeps on the platform clock, keeping the window alive first when asked.
    void Pause(int milliseconds, bool keepAlive);

    CKvConfigInfo* config_;
    CKvResource* resource_ = nullptr;
    CKvCmdLineProcessor* cmdLine_ = nullptr;
    CKvBaseToLogger* logger_ = nullptr;
    CKvProgress* progress_ = nullptr;
    CKvError error_;
    KvFwFiles fwFiles_;
    std::uint16_t language_ = 0x0409;
    CKvVersionInfo upgradeVersion_;
    std::unique_ptr<CKvVersionInfoPtrArray> versionCache_;
    CKvVersionInfo versionInfo_;  // scratch record of the search
    DeviceMode mode_ = DeviceMode::None;
    platform::Event* cancel_ = nullptr;
    std::unique_ptr<KvSearchDevices, void (*)(KvSearchDevices*)> devices_{nullptr, nullptr};
    int mtpEnabled_ = -1;  // -1 until decided
};

}  // namespace hvx::updater
