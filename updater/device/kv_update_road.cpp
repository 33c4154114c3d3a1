// The update road: the flag rules, the questions, the media update, the
// SETTINGS.DAT delete and the second pass of newer players.

#include "updater/device/kv_update_road.h"

#include "platform/clock.h"
#include "platform/drive_view.h"
#include "platform/platform.h"
#include "platform/private_files.h"
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_progress.h"
#include "updater/app/kv_updater.h"
#include "updater/device/kv_byte_array.h"
#include "updater/device/kv_updater_search.h"
#include "updater/device/kv_usb_msc_dev.h"
#include "updater/device/kv_usb_msc_dev_files.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <system_error>

namespace hvx::updater {

namespace fs = std::filesystem;

namespace {

constexpr int kImageMissing = -11;
constexpr int kMediaNotInitialised = -43;
constexpr int kNotConnected = -53;
constexpr int kSettingsDatNotDeleted = -59;
constexpr int kNoDevice = -26;
// The second pass waits at most this many rounds of 500 ms for the player
// to come back: a run without a window has nobody to press Close.
constexpr int kSecondPassRounds = 360;

}  // namespace

KvUpdateRoad::KvUpdateRoad(CKvUpdater& updater, KvUpdateFace& face, KvUpdateSwitches switches, fs::path keptRoot)
    : updater_(updater), face_(face), switches_(switches), keptRoot_(std::move(keptRoot)) {}

std::string KvUpdateRoad::LockIdentity(const std::vector<std::uint8_t>& serial, char letter) {
    if (serial.empty())
        return std::string("player-drive-") + letter;
    return "player-" + KvKeptImages::PlayerFolderName(serial);
}

void KvUpdateRoad::AdoptLock(std::string identity, std::unique_ptr<platform::DeviceLock> lock) {
    lockedIdentity_ = std::move(identity);
    lock_ = std::move(lock);
}

void KvUpdateRoad::ReleaseDevice() {
    lock_.reset();
    lockedIdentity_.clear();
}

int KvUpdateRoad::ClaimDevice(CKvUsbMscDev& msc) {
    CKvByteArray serial;
    std::vector<std::uint8_t> bytes;
    if (!msc.IsLimited() && msc.GetChipSerialNumber(serial) == 0)
        bytes.assign(serial.Bytes().begin(), serial.Bytes().end());
    const std::string identity = LockIdentity(bytes, msc.GetDriveLetter());
    if (!onlyIdentity.empty() && identity != onlyIdentity) {
        updater_.Log("The device found (" + identity + ") is not the one to update (" + onlyIdentity + ").");
        return kOtherPlayer;
    }
    if (lock_ && identity == lockedIdentity_)
        return 0;
    if (lock_) {
        // The player that came back is another one: never write it.
        updater_.Log("The device found (" + identity + ") is not the one being updated (" + lockedIdentity_ + ").");
        return kOtherPlayer;
    }
    const fs::path& folder = updater_.SearchDevices().lockFolder;
    platform::DeviceLockAttempt attempt = platform::try_lock_device_in(folder.string(), identity);
    if (attempt.result == platform::DeviceLockResult::Failed) {
        // Not another program's lock: the lock file itself cannot be used.
        problem_ = attempt.detail;
        updater_.Log("The device's lock cannot be taken (" + identity + "): " + attempt.detail + ".");
        return kErrLockUnusable;
    }
    if (attempt.result != platform::DeviceLockResult::Locked) {
        updater_.Log("The device is in use by another program (" + identity + ").");
        return kDeviceBusy;
    }
    lock_ = std::move(attempt.lock);
    lockedIdentity_ = identity;
    face_.DeviceClaimed(identity);
    return 0;
}

void KvUpdateRoad::Pause(int milliseconds) {
    platform::Clock* clock = updater_.SearchDevices().clock;
    (clock ? *clock : platform::clock()).sleep(std::chrono::milliseconds(milliseconds));
}

int KvUpdateRoad::PrepareUpdate(std::uint16_t& flags) {
    // 1. A player whose media was never initialised is updated with a full
    // initialisation rather than left as it is.
    // A player whose allocation never happened or was interrupted shows
    // media that is not initialised; it is found so that it can be updated.
    updater_.SearchDevices().mscOptions.acceptUninitializedMedia = true;
    const int found = updater_.FindAndPrepareDevice(1);
    if (found == kMediaNotInitialised && updater_.IsDeviceOpen() && !updater_.Cancelled()) {
        updater_.Log("The media of the device is not initialised: it will be initialised.");
        flags |= OP_INIT_MEDIA;
    } else if (found != 0 && found != kMediaNotInitialised) {
        // A search that failed (a firmware file that cannot be loaded, a
        // download the player did not take) is a failure, not an update
        // that had nothing to do.
        flags = 0;
        return found;
    } else if (found != 0 || updater_.Cancelled()) {
        flags = 0;
        return 0;
    }
    face_.ResetProgress();
    CKvUsbMscDev* msc = updater_.MscDevice();
    if (!updater_.IsDeviceOpen() || !msc)
        return kNotConnected;
    // Nothing is written before the player's lock is held.
    if (int err = ClaimDevice(*msc)) {
        flags = 0;
        return err;
    }
    if (msc->LoadImages() != 0)
        return kImageMissing;
    // The open takes media whose allocation table it could not read for
    // erased media, and an erase would then find no hidden drives to keep
    // first. A table read now tells the two apart; after a failed read
    // nothing is written.
    if (msc->IsMediaErased()) {
        const int err = msc->ReadAllocationTable();
        if (err != 0) {
            updater_.Log("The allocation table was not read: nothing is written.");
            flags = 0;
            return err;
        }
        if (msc->AllocationTable().count > 4) {
            // One failed read at the open (a medium error) is no erased
            // media: open the player again so that its drives are bound to
            // the table it holds, and update it as it is.
            updater_.Log("The allocation table was read on a second try: the media is not erased.");
            const int reopened = msc->Open(msc->UpdaterMode());
            if (reopened != 0 || msc->IsMediaErased() || msc->LoadImages() != 0) {
                updater_.Log("The player could not be opened again: nothing is written.");
                flags = 0;
                return reopened ? reopened : kNotConnected;
            }
            flags &= static_cast<std::uint16_t>(~OP_INIT_MEDIA);
        }
    }

    const bool minimal = face_.Minimal();
    CKvConfigInfo* config = updater_.Config();
    if (flags & OP_INIT_MEDIA) {
        flags |= OP_DOWNLOAD | OP_FORMAT_DATA | OP_ERASE_MEDIA;
    } else {
        flags = OP_DOWNLOAD;
        if (minimal && config->MinimalFormat())
            flags |= OP_FORMAT_DATA;
        if (minimal && config->MinimalErase())
            flags |= OP_FORMAT_DATA | OP_ERASE_MEDIA | OP_INIT_MEDIA;
        if (switches_.eraseMedia || (face_.FullEraseShown() && face_.FullEraseChecked())) {
            flags |= OP_ERASE_MEDIA | OP_INIT_MEDIA;
        } else if (msc->IsMediaErased()) {
            flags |= OP_ERASE_MEDIA | OP_INIT_MEDIA;
            if (!minimal && !face_.FormatDataChecked()) {
                if (!face_.AskYesNo(kAskMediaCorrupt)) {
                    flags = 0;
                    return 0;
                }
                face_.CheckFormatData();
                if (face_.FullEraseShown())
                    face_.CheckFullErase();
            }
        } else {
            int needed = 0;
            if (int err = msc->IsAllocationChangeNeeded(needed))
                return err;
            if (needed)
                flags |= OP_INIT_MEDIA;
        }
    }
    // 9.
    if (!(flags & (OP_ERASE_MEDIA | OP_INIT_MEDIA))) {
        if (!minimal && face_.FormatDataChecked())
            flags |= OP_FORMAT_DATA;
    } else if (minimal || face_.FormatDataChecked()) {
        flags |= OP_FORMAT_DATA;
    } else if (switches_.defaultAnswers) {
        face_.CheckFormatData();
        flags |= OP_FORMAT_DATA;
    } else if (face_.AskYesNo(kAskFormatToo)) {
        face_.CheckFormatData();
        flags |= OP_FORMAT_DATA;
    } else {
        flags = 0;
        return 0;
    }
    // 10, 11.
    if ((flags & OP_FORMAT_DATA) && switches_.recover2dd)
        flags |= OP_COPY_DATA2;
    if (msc->GetProtocolMajor() >= 6) {
        if (config->FirmwareHeaderFlags() & kHeaderFlagSelfManagedStores)
            flags |= OP_HDS;
    } else {
        if (flags & (OP_ERASE_MEDIA | OP_INIT_MEDIA))
            flags |= OP_HDS | OP_JANUS_INIT;
        if (flags & OP_FORMAT_DATA)
            flags |= OP_HDS | OP_DATASTORE_INIT;
    }
    return 0;
}

int KvUpdateRoad::KeptImagesOf(CKvUsbMscDev& msc, std::unique_ptr<KvKeptImages>& out) {
    CKvByteArray serial;
    std::string player;
    if (msc.GetChipSerialNumber(serial) == 0 && !serial.IsEmpty()) {
        const std::vector<std::uint8_t> bytes(serial.Bytes().begin(), serial.Bytes().end());
        player = KvKeptImages::PlayerFolderName(bytes, msc.ChipMajorRevision());
    } else {
        // Without a serial number nothing proves that an image found later
        // is this player's: each update keeps its images in a folder of its
        // own, which no later update writes back by itself.
        char name[48];
        std::snprintf(name, sizeof name, "chip%04x-noserial-%lld", msc.ChipMajorRevision(),
                      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::system_clock::now().time_since_epoch())
                                                 .count()));
        player = name;
        updater_.Log("The player has no serial number: its images are kept in a folder of this update only.");
        // What an interrupted update of such a player left is named, never
        // written back by itself.
        const std::string earlier = player.substr(0, player.rfind('-') + 1);
        std::error_code ec;
        for (fs::directory_iterator it(keptRoot_, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const std::string folder = it->path().filename().string();
            if (folder.rfind(earlier, 0) == 0 && !KvKeptImages(keptRoot_, folder).Files().empty())
                updater_.Log("Images of an earlier update of a player without a serial number stay in " +
                             it->path().string() + ": nothing proves they are this player's.");
        }
    }
    out = std::make_unique<KvKeptImages>(keptRoot_, player);
    keptFolder_ = out->Folder();
    // A folder another user could change would let them send root's writes
    // elsewhere or hand in a player's images of their own.
    std::string why;
    if (!keptFolder_.empty() && !out->Prepare(why)) {
        problem_ = why;
        updater_.Log("The folder for the player's kept images cannot be used: " + why + ". Nothing is written.");
        return kErrUnsafeFolder;
    }
    if (!keptFolder_.empty())
        if (int err = CheckFingerprint(msc, player, out))
            return err;
    // The HDS files go beside the player's other kept images; with no
    // folder for them the HDS steps have nowhere safe to keep anything.
    if (!keptFolder_.empty())
        msc.SetHdsFolder(keptFolder_ / kHdsFolderName);
    return 0;
}

std::string KvUpdateRoad::Fingerprint(CKvUsbMscDev& msc) {
    char text[96];
    std::snprintf(text, sizeof text, "chip %04x, rom %04x", msc.ChipMajorRevision(), msc.RomRevision());
    std::string fingerprint = text;
    std::uint64_t media = 0;
    if (msc.GetMediaSize(media) == 0)
        fingerprint += ", media " + std::to_string(media);
    std::uint8_t nand[8] = {};
    if (msc.GetNandId(nand) == 0) {
        fingerprint += ", nand ";
        for (std::uint8_t b : nand) {
            std::snprintf(text, sizeof text, "%02x", b);
            fingerprint += text;
        }
    }
    return fingerprint;
}

int KvUpdateRoad::CheckFingerprint(CKvUsbMscDev& msc, const std::string& player, std::unique_ptr<KvKeptImages>& out) {
    // What the player reports beside its serial number: images kept for
    // another player of the same serial stay theirs, never written here.
    const std::string mine = Fingerprint(msc);
    std::vector<std::uint8_t> bytes;
    std::string why;
    const bool known = platform::read_private_file(out->PathOf(kPlayerFingerprintFile), bytes, why, 4096);
    const std::string theirs(bytes.begin(), bytes.end());
    if (known && theirs != mine && !out->Files().empty()) {
        const std::string note = "The images kept in " + out->Folder().string() +
                                 " are of another player with this serial number (" + theirs + "; this player: " +
                                 mine + "): they stay there and are not written to this player";
        updater_.Log(note + ".");
        notes_.push_back(note);
        std::uint32_t hash = 2166136261u;  // FNV-1a: a folder name of this player's own
        for (unsigned char c : mine)
            hash = (hash ^ c) * 16777619u;
        char tail[16];
        std::snprintf(tail, sizeof tail, "-%08x", hash);
        out = std::make_unique<KvKeptImages>(keptRoot_, player + tail);
        keptFolder_ = out->Folder();
        if (!out->Prepare(why)) {
            problem_ = why;
            updater_.Log("The folder for the player's kept images cannot be used: " + why + ". Nothing is written.");
            return kErrUnsafeFolder;
        }
        if (platform::read_private_file(out->PathOf(kPlayerFingerprintFile), bytes, why, 4096) &&
            std::string(bytes.begin(), bytes.end()) == mine)
            return 0;
    } else if (known && theirs == mine) {
        return 0;
    }
    if (!platform::write_private_file(out->PathOf(kPlayerFingerprintFile), std::vector<std::uint8_t>(mine.begin(), mine.end()),
                                      why)) {
        problem_ = why;
        updater_.Log("The folder for the player's kept images cannot be used: " + why + ". Nothing is written.");
        return kErrUnsafeFolder;
    }
    return 0;
}

int KvUpdateRoad::RunMediaUpdate(std::uint16_t flags) {
    CKvUsbMscDev* msc = updater_.MscDevice();
    if (!msc)
        return kNoDevice;
    std::unique_ptr<KvKeptImages> kept;
    if (int err = KeptImagesOf(*msc, kept))
        return err;
    std::unique_ptr<KvMediaSteps> steps = makeSteps ? makeSteps(*msc) : std::make_unique<KvMscMediaSteps>(*msc);
    KvMediaUpdate media(updater_, *steps, *kept);
    media.goOnWithout = [this](const std::vector<KvUnkeptFile>& files) { return face_.GoOnWithout(files); };
    const int result = media.UpdateMedia(flags);
    notes_.insert(notes_.end(), media.Notes().begin(), media.Notes().end());
    left_out_.insert(left_out_.end(), media.LeftOut().begin(), media.LeftOut().end());
    // What is on the PC now, with the reason the media update gave, or why
    // it is still there.
    std::vector<KvKeptFile> before;
    before.swap(kept_);
    before.insert(before.end(), media.Kept().begin(), media.Kept().end());
    for (const fs::path& file : kept->Files()) {
        const auto given = std::find_if(before.begin(), before.end(), [&](const KvKeptFile& k) { return k.path == file; });
        std::string why = given != before.end() ? given->why
                          : result != 0 ? "the update stopped (" + std::to_string(result) + ") before it went back"
                                        : "this update does not write it back (only one that formats the data area does)";
        kept_.push_back({file, why});
    }
    // Once everything went back, the player's folder goes too: an update
    // of a player without a serial number makes a folder of its own each
    // time, and thousands of empty ones slow every later update.
    if (kept_.empty())
        kept->RemoveEmptyFolder();
    return result;
}

void KvUpdateRoad::DeleteSettingsDat() {
    char letter = 0;
    if (updater_.GetDataDriveLetter(letter) != 0 || letter == 0)
        return;
    platform::DriveView* view = updater_.SearchDevices().mscOptions.drives;
    const std::optional<fs::path> root = (view ? *view : platform::current().drives()).root_folder(letter);
    // An unmounted data volume is left alone: its file system is only ever
    // written through a format, and the player reads a stale SETTINGS.DAT
    // no worse than before the update.
    if (!root) {
        updater_.Log("SETTINGS.DAT not checked: the data drive is not mounted.");
        return;
    }
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(*root, ec)) {
        if (!KvSameNameIgnoringCase(entry.path().filename().string(), "SETTINGS.DAT"))
            continue;
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ec);
        if (!fs::remove(entry.path(), ec) || ec) {
            updater_.Error().Set(kSettingsDatNotDeleted, ec.value());
            updater_.Log("Unable to delete settings.dat file");
            face_.ReportError(kSettingsDatNotDeleted);
        }
        return;
    }
}

int KvUpdateRoad::DoUpdate() {
    flags_ = 0;
    notes_.clear();
    kept_.clear();
    left_out_.clear();
    int result = PrepareUpdate(flags_);
    if (result != 0) {
        face_.ReportError(result);
        return result;
    }
    if (flags_ == 0)
        return 0;
    // The desktop sees the drive go and come back through its own device
    // events; there is nothing to announce.
    Pause(1000);
    int steps = 0;
    updater_.GetProgressSteps(flags_, steps);
    if (updater_.Progress())
        updater_.Progress()->SetTotalSteps(steps);
    updater_.LockDrives();
    result = RunMediaUpdate(flags_);
    face_.RefreshVersions();
    if (result != 0)
        return result;
    if (!(flags_ & OP_FORMAT_DATA))
        DeleteSettingsDat();

    std::uint8_t protocol = 0;
    updater_.GetProtocolVersionMajor(protocol);
    if ((flags_ & (OP_ERASE_MEDIA | OP_INIT_MEDIA)) && protocol >= 6 &&
        (updater_.Config()->FirmwareHeaderFlags() & kHeaderFlagSelfManagedStores)) {
        updater_.ResetToUpdater();
        int rounds = 0;
        while (!updater_.IsUpdaterMsc()) {
            Pause(500);
            if (updater_.Cancelled())
                return 0;
            if (++rounds > kSecondPassRounds)
                return kNotConnected;
            result = updater_.FindAndPrepareDevice(1);
        }
        if (CKvUsbMscDev* msc = updater_.MscDevice())
            if (int err = ClaimDevice(*msc))
                return err;
        std::uint8_t minor = 0;
        updater_.GetProtocolVersionMinor(minor);
        if (minor == 1) {
            flags_ = OP_JANUS_INIT | OP_DATASTORE_INIT;
            result = RunMediaUpdate(flags_);
        }
    }
    // The last steps pass on neither a player's refusal nor its leaving the
    // bus: the update counts only when the player still answers at its end.
    if (result == 0 && updater_.MscDevice()) {
        if (int err = updater_.MscDevice()->ReadAllocationTable()) {
            updater_.Log("The player did not answer at the end of the update.");
            result = err;
        }
    }
    face_.RefreshMediaDetails();
    updater_.UnlockDrives();
    return result;
}

}  // namespace hvx::updater
