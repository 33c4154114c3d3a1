// CKvUsbMscDev: the volumes behind the player's drive letters: locking and
// releasing them around an update, the HDS files kept on the PC across a
// re-allocation, the second data drive's content, and the Janus and
// data-store initialisations that run while the window stays alive.

#include "updater/device/kv_usb_msc_dev.h"

#include "platform/platform.h"
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_progress.h"
#include "updater/app/kv_updater.h"
#include "updater/device/kv_ddi_api_chip.h"
#include "updater/device/kv_formatter.h"
#include "updater/device/kv_usb_msc_dev_files.h"

#include <chrono>
#include <future>

namespace fs = std::filesystem;

namespace hvx::updater {

namespace {
constexpr int kCopyFailed = -13;
constexpr int kLockFailed = -31;
}  // namespace

int CKvUsbMscDev::LockDrives() {
    if (!transport_)
        return Fail(-27);
    SetOperation(2, 1);
    const int opened = transport_->OpenVolume();
    KeepAlive();
    if (opened)
        return Fail(opened);
    SetOperation(3, volumeCount_ + 1);
    transport_->CloseVolume();
    for (int v = 0; v < volumeCount_; ++v) {
        if (!VolumeMatches(v))
            continue;
        int err = transport_->OpenByDriveLetter(v, updaterMode_);
        if (!err)
            err = OpenAndLockVolume();
        if (!err)
            err = transport_->UnlockVolume();
        transport_->CloseVolume();
        KeepAlive();
        if (err)
            return Fail(err);
    }
    int err = transport_->OpenByDriveLetter(0, updaterMode_);
    if (!err)
        err = OpenAndLockVolume();
    KeepAlive();
    // The first volume stays open and locked for the update.
    return Result(err);
}

int CKvUsbMscDev::UnlockDrives() {
    if (!transport_)
        return Fail(-27);
    SetOperation(68, 1);
    const int unlocked = transport_->UnlockVolume();
    KeepAlive();
    if (unlocked)
        return Fail(unlocked);
    SetOperation(69, 1);
    transport_->CloseVolume();
    KeepAlive();
    ReleaseDrives();
    return 0;
}

void CKvUsbMscDev::ReleaseDrives() {
    if (transport_)
        transport_->CloseVolume();
    for (int i = 0; i < dataCount_; ++i)
        DataDrive(i)->Unbind();
    for (int i = 0; i < systemCount_; ++i)
        SystemDrive(i)->Unbind();
    for (int i = 0; i < hiddenCount_; ++i)
        HiddenDrive(i)->Unbind();
}

std::optional<fs::path> CKvUsbMscDev::VolumeRoot(char letter) const {
    platform::DriveView& drives = options_.drives ? *options_.drives : platform::current().drives();
    return letter ? drives.root_folder(letter) : std::nullopt;
}

int CKvUsbMscDev::VisitVolume(int index, char& letter) {
    transport_->UnlockVolume();
    transport_->CloseVolume();
    if (index > 0) {
        if (int err = transport_->OpenByDriveLetter(index, updaterMode_))
            return err;
    }
    if (int err = transport_->OpenVolume())
        return err;
    letter = transport_->GetDriveLetter();
    if (transport_->LockVolume() != 0) {
        transport_->CloseVolume();
        return kLockFailed;
    }
    transport_->UnlockVolume();
    transport_->CloseVolume();
    return 0;
}

// Where a mounted volume cannot be locked (an automounted volume on Linux),
// it is dismounted first, which also writes out files just copied onto it.
int CKvUsbMscDev::OpenAndLockVolume() {
    if (int err = transport_->OpenVolume())
        return err;
    if (transport_->LockVolume() == 0)
        return 0;
    transport_->DismountVolume();
    return transport_->LockVolume();
}

int CKvUsbMscDev::SaveHds() { return CopyHdsFiles(false); }
int CKvUsbMscDev::RestoreHds() { return CopyHdsFiles(true); }

int CKvUsbMscDev::CopyHdsFiles(bool restore) {
    if (!restore)
        unkeptHds_.clear();
    if (GetProtocolMajor() < 4)
        return 0;
    if (!transport_)
        return Fail(-27);
    SetOperation(3, volumeCount_ + 1);
    char letter = 0;
    const int visited = VisitVolume(0, letter);
    if (visited && visited != kLockFailed)
        return Fail(visited);
    // A volume the lock check found in use is reached through the system's
    // mount; one the system has not mounted, through its own sectors.
    const std::optional<fs::path> root = VolumeRoot(letter);
    if (visited && !root)
        return Fail(visited);
    const fs::path pcFolder = hdsFolder_.empty() ? fs::current_path() / kHdsFolder : hdsFolder_;
    if (!root) {
        SetOperation(restore ? 76 : 75, 2);
        return restore ? RestoreHdsThroughVolume(pcFolder) : SaveHdsThroughVolume(pcFolder);
    }

    if (!restore) {
        SetOperation(75, 2);
        KvRemoveHdsFolder(pcFolder);
        std::error_code ec;
        fs::create_directories(pcFolder, ec);
        const int copied = ec ? kCopyFailed : KvCopyHdsFiles(*root, pcFolder, &unkeptHds_);
        const int locked = OpenAndLockVolume();
        return Result(copied ? copied : locked);
    }

    SetOperation(76, 2);
    // The PC copies go only once the volume, written out by the dismount,
    // reads them back equal.
    int err = KvCopyHdsFiles(pcFolder, *root);
    if (!err)
        err = OpenAndLockVolume();
    if (!err)
        err = RemoveHdsCopiesReadBack(pcFolder);
    transport_->UnlockVolume();
    transport_->CloseVolume();
    if (err)
        return Fail(err);
    transport_->OpenVolume();
    transport_->DismountVolume();
    transport_->CloseVolume();
    return 0;
}

int CKvUsbMscDev::TransferSecondDataDrive() {
    if (volumeCount_ < 2)
        return 0;
    if (!transport_)
        return Fail(-27);
    char letter = 0;
    const int visited = VisitVolume(1, letter);
    if (visited && (visited != kLockFailed || !VolumeRoot(letter)))
        return Fail(visited);

    const bool imageFile = Config() && Config()->FindTag(kTagSecondDataFolder) != 0xFF &&
                           Config()->HasSecondDriveFolder();
    if (imageFile) {
        CKvFormatter formatter(Updater(), DataDrive(1), transport_.get(), osClass_, updaterMode_);
        if (int err = formatter.WriteImageFile())
            return Fail(err);
    } else {
        const std::optional<fs::path> root = VolumeRoot(letter);
        const fs::path source = fs::current_path() / CKvConfigInfo::SecondDriveFolderDefault();
        const long count = KvCountTreeFiles(source);
        if (count < 0)
            return Fail(kCopyFailed);
        SetOperation(73, static_cast<int>(count));
        if (!root) {
            // Not mounted: through the volume's own sectors.
            if (int err = CopyTreeThroughVolume(source, count))
                return err;
        } else {
            long copied = 0;
            if (int err = KvCopyTree(source, *root, copied))
                return Fail(err);
            if (copied != count)
                return Fail(kCopyFailed);
        }
    }
    int err = OpenAndLockVolume();
    transport_->UnlockVolume();
    transport_->CloseVolume();
    if (err)
        return Fail(err);
    // Back to the first volume.
    if (int reopen = transport_->OpenByDriveLetter(0, updaterMode_))
        return Fail(reopen);
    transport_->OpenVolume();
    transport_->CloseVolume();
    return 0;
}

int CKvUsbMscDev::RunInitCommand(std::unique_ptr<CKvDdiApi> command) {
    if (GetProtocolMajor() <= 3)
        return 0;
    SetOperation(74, 10);
    KeepAlive();
    if (!transport_ || !command)
        return 0;
    // The transport keeps the window alive through the progress sink while a
    // command runs; here the command runs on a worker thread, so the sink is
    // withheld from it and this thread keeps the window alive instead.
    CKvUpdater* updater = Updater();
    CKvProgress* sink = updater ? updater->Progress() : nullptr;
    if (updater)
        updater->SetProgress(nullptr);
    CKvDdiApi& cmd = *command;
    std::future<int> done = std::async(std::launch::async, [this, &cmd] { return Send(cmd); });
    std::chrono::milliseconds step{0};
    for (;;) {
        const bool ready = done.wait_for(step) == std::future_status::ready;
        if (sink)
            sink->KeepAlive(1);
        if (ready)
            break;
        step = std::chrono::milliseconds(1000);
    }
    if (updater)
        updater->SetProgress(sink);
    // A device that refuses the initialisation still has a usable media; the
    // step is not an update failure.
    done.get();
    return 0;
}

int CKvUsbMscDev::InitializeJanus() { return RunInitCommand(std::make_unique<CKvInitializeJanus>()); }

int CKvUsbMscDev::InitializeDataStore() { return RunInitCommand(std::make_unique<CKvInitializeDataStore>(0)); }

}  // namespace hvx::updater
