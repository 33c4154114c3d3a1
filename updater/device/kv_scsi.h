#pragma once
// The updater's SCSI transport. CKvScsi is the interface the device classes
// use; CKvScsi_Nt finds the player's volume among the drives, opens, locks,
// unlocks and dismounts it, reads and writes raw sectors, reads and rewrites
// the disk layout, and runs each command object on a worker thread while the
// calling thread keeps the window alive through the progress sink.

#include "platform/drive_view.h"
#include "platform/raw_disk.h"
#include "updater/device/kv_byte_array.h"
#include "updater/device/kv_command_worker.h"
#include "updater/device/kv_ddi_api.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace hvx::updater {

class CKvUpdater;

using KvDiskGeometry = platform::DiskGeometry;
using KvDriveLayout = platform::PartitionLayout;

// Identification of the updater firmware's mass-storage mode.
inline constexpr const char* kUpdaterModeVendor = "_Generic";
inline constexpr const char* kUpdaterModeProduct = "MSC Recovery    ";

class CKvScsi : public CKvBase {
public:
    explicit CKvScsi(CKvUpdater* updater, std::string objectName = "CKvScsi");
    ~CKvScsi() override = default;

    virtual int OpenVolume() = 0;
    virtual int LockVolume() = 0;
    virtual int Reserved() = 0;
    // Forwards to DismountVolume.
    virtual int Dismount() = 0;
    virtual int UnlockVolume() = 0;
    virtual int CloseVolume() = 0;
    virtual int DismountVolume() = 0;
    // Writes `count` sectors from `data` at `firstSector` (CKvWrite here).
    virtual int WriteSectors(const CKvByteArray& data, std::uint32_t count, std::uint64_t firstSector,
                             std::uint32_t sectorSize);
    // Reads `count` sectors at `firstSector` into `out` (CKvRead here).
    virtual int ReadSectors(CKvByteArray& out, std::uint32_t count, std::uint64_t firstSector,
                            std::uint32_t sectorSize);
    // One partition of type 6 from `hiddenSectors` to the end of the
    // geometry's capacity (nothing here).
    virtual int SetDiskLayout(const KvDiskGeometry& geometry, std::uint32_t hiddenSectors);
    virtual int GetDiskGeometry(KvDiskGeometry& out) = 0;
    virtual int GetDiskLayout(KvDriveLayout& out);
    // Opens the `index`-th matching whole disk (nothing here).
    virtual int OpenByPhysicalDrive(int index, int updaterMode);
    // Opens the whole disk that holds the volume of the current drive
    // letter, the only disk a write for that volume may go to. -55 when it
    // cannot be known (here: always).
    virtual int OpenDiskOfVolume();
    // Finds the `index`-th matching volume; see CKvScsi_Nt.
    virtual int OpenByDriveLetter(int index, int updaterMode) = 0;
    // Prepares, executes and (for reads) hands the answer to the command.
    virtual int SendCommand(CKvDdiApi& command);
    // Runs one command block. `response` is resized to the bytes received.
    virtual int ExecuteCdb(const CKvByteArray& command, std::size_t cdbLength, bool isWrite, CKvByteArray& response,
                           unsigned timeout) = 0;

    // The volume's letter found by the last search; 0 before.
    char GetDriveLetter() const { return driveLetter_; }
    std::uint8_t GetProtocolMajor() const { return protocolMajor_; }
    std::uint8_t GetProtocolMinor() const { return protocolMinor_; }
    // The protocol major version the rest of the updater consults.
    std::uint8_t GetProtocolVersion() const { return protocolVersion_; }
    // Sense bytes of the last command the device refused; null when none.
    const CKvByteArray* GetSenseArray() const { return sense_.get(); }
    virtual bool IsOpen() const = 0;
    // Forgets the handle without the usual closing steps, after a command
    // that makes the device leave the bus.
    virtual void AbandonVolume() = 0;

    CKvUpdater* Updater() const { return updater_; }

protected:
    void SetDriveLetter(char letter) { driveLetter_ = letter; }
    void SetProtocol(std::uint8_t major, std::uint8_t minor) {
        protocolMajor_ = major;
        protocolVersion_ = major;
        protocolMinor_ = minor;
    }
    void KeepSense(std::span<const std::uint8_t> sense);
    void ClearSense() { sense_.reset(); }
    int Log(const std::string& text);

private:
    CKvUpdater* updater_;
    char driveLetter_ = 0;
    std::uint8_t protocolMajor_ = 0;
    std::uint8_t protocolVersion_ = 0;
    std::uint8_t protocolMinor_ = 0;
    std::unique_ptr<CKvByteArray> sense_;
};

// The description of refused-command sense data: the device error text for
// sense key 9 (code in bytes 12-13) when the resources know the code, else a
// line break and the bytes in hexadecimal.
std::string DescribeSense(std::span<const std::uint8_t> sense, CKvBaseToResource* resource);

class CKvScsi_Nt : public CKvScsi {
public:
    // `drives` and `disks` default to the platform's.
    explicit CKvScsi_Nt(CKvUpdater* updater, platform::DriveView* drives = nullptr,
                        platform::RawDiskProvider* disks = nullptr);
    ~CKvScsi_Nt() override;
    CKvScsi_Nt(const CKvScsi_Nt&) = delete;
    CKvScsi_Nt& operator=(const CKvScsi_Nt&) = delete;

    int OpenVolume() override;
    int LockVolume() override;
    int Reserved() override { return 0; }
    int Dismount() override { return DismountVolume(); }
    int UnlockVolume() override;
    int CloseVolume() override;
    int DismountVolume() override;
    int WriteSectors(const CKvByteArray& data, std::uint32_t count, std::uint64_t firstSector,
                     std::uint32_t sectorSize) override;
    int ReadSectors(CKvByteArray& out, std::uint32_t count, std::uint64_t firstSector,
                    std::uint32_t sectorSize) override;
    int SetDiskLayout(const KvDiskGeometry& geometry, std::uint32_t hiddenSectors) override;
    int GetDiskGeometry(KvDiskGeometry& out) override;
    int GetDiskLayout(KvDriveLayout& out) override;
    int OpenByPhysicalDrive(int index, int updaterMode) override;
    // Asks the raw-disk provider for the disk behind the letter; identical
    // players cannot be told apart by their answers, so no search is made.
    int OpenDiskOfVolume() override;
    int OpenByDriveLetter(int index, int updaterMode) override;
    int ExecuteCdb(const CKvByteArray& command, std::size_t cdbLength, bool isWrite, CKvByteArray& response,
                   unsigned timeout) override;
    bool IsOpen() const override { return disk_ != nullptr; }
    void AbandonVolume() override;

    // A player whose media reports itself uninitialised is used anyway.
    void SetAcceptUninitializedMedia(bool accept) { acceptUninitialized_ = accept; }
    // Pause between lock, unlock and dismount attempts (100 ms).
    void SetRetryPause(std::chrono::milliseconds pause) { retryPause_ = pause; }
    // Physical drive numbers the search tries (0 to 99).
    static constexpr int kPhysicalDrives = 100;
    static constexpr int kVolumeRetries = 10;

private:
    struct Identity;
    Identity IdentityFor(int updaterMode) const;
    // Whether the open disk answers INQUIRY as the player of `identity`.
    bool InquiryMatches(const Identity& identity);
    // With a disk open: true when it answers as the player and is the
    // index-th such answer of this search; otherwise the disk is closed.
    bool IsWantedMatch(const Identity& identity, int index, int& matches);
    bool UsbCheck(const Identity& identity);
    // Runs `step` up to kVolumeRetries times; `failure` after the last.
    template <typename Step>
    int Retry(Step step, int failure);
    // Hands a failed system call's error to the error holder and starts clean.
    int ReportOsError(int code, int osError);

    platform::DriveView* drives_;
    platform::RawDiskProvider* disks_;
    std::unique_ptr<platform::RawDisk> disk_;
    bool acceptUninitialized_ = false;
    std::chrono::milliseconds retryPause_{100};
    // Carries the pass-through calls (declared after the disk, so it ends first).
    KvCommandWorker worker_;
};

}  // namespace hvx::updater
