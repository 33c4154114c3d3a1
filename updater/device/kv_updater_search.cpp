// CKvUpdater: finding the player in whatever mode it is in, and the search
// that brings it into a mode that accepts firmware (FindAndPrepareDevice).
// Every line it logs is a fixed English text.

#include "updater/device/kv_updater_search.h"

#include "updater/app/kv_config_info.h"
#include "updater/app/kv_progress.h"

#include <cstdio>
#include <new>

namespace hvx::updater {

namespace {

// Searches for a player, opens it and records its kind in mode_. FindDevice tries MTP, then mass
// storage, then recovery or HID, as far as the SearchKind allows, and a finder that fails closes
// what it opened. FindAndPrepareDevice loops over these searches: it resets a player that has to
// change mode, downloads firmware to one in recovery or HID mode, and stops once a usable mode
// appears. A result of 0 alone does not prove that a player was found, so mode_ has to be read
// with it. The short methods at the end work on the mass-storage object that a search leaves open.
constexpr int kNoMemory = -1;
constexpr int kFileMissing = -11;
constexpr int kMediaNotInitialised = -43;
constexpr int kLimitedFound = -68;
constexpr int kNotSupported = -5;
constexpr int kNoDevice = -26;
constexpr int kNoHidDevice = -70;
// "... your player needs to be in recovery mode" with the steps to get there.
constexpr int kRecoveryByHand = -60;

constexpr int kPollsAfterReset = 180;

// -43 counts as found because the drive did answer: CKvUsbMscDev::Open gives it when the
// allocation table cannot be read or has four entries or fewer.
bool Found(int r) { return r == 0 || r == kMediaNotInitialised; }

}  // namespace

// Drops all four device objects and the mode together, so mode_ cannot go on naming a device that
// is gone.
void CKvUpdater::CloseDevice() {
    KvSearchDevices& d = SearchDevices();
    d.mtp.reset();
    d.msc.reset();
    d.rec.reset();
    d.hid.reset();
    mode_ = DeviceMode::None;
}

// Null before the device set exists and while no drive object is held; the pass-throughs at the
// end rely on this test.
CKvUsbMscDev* CKvUpdater::MscDevice() const { return devices_ ? devices_->msc.get() : nullptr; }

// A failed mass-storage search falls through to recovery and HID even for the kinds that ask for a
// drive only. A caller waiting for a drive can therefore get 0 with a boot device open and must
// check mode_.
int CKvUpdater::FindDevice(SearchKind kind) {
    int result = 0;
    if ((kind == SearchKind::Any || kind == SearchKind::MtpThenRecoveryOrHid) && MtpEnabled()) {
        result = FindMtpDevice();
        if (result == 0) {
            // FindMtpDevice also returns 0 when no MTP player answered, so mode_ decides here.
            if (mode_ == DeviceMode::Mtp) {
                Log("Found MTP device.");
                return 0;
            }
            CloseDevice();
        }
    }
    if (kind == SearchKind::Any || kind == SearchKind::HostlinkOrLimitedMsc || kind == SearchKind::UpdaterMsc) {
        result = FindMscDevice(kind);
        // A missing file ends the search at once; other errors only mean that the next device
        // class is tried.
        if (Found(result) || result == kFileMissing)
            return result;
    }
    if (kind == SearchKind::RecoveryOrHid || result != 0)
        return FindRecoveryOrHidDevice();
    return result;
}

// Tries the configured product id first, then the alternative one if it is not 0. The result is
// nonzero only when memory runs out; finding nothing gives 0 with mode_ at None.
int CKvUpdater::FindMtpDevice() {
    KvSearchDevices& d = SearchDevices();
    std::string name;
    std::uint16_t vendorId = 0, productId = 0, altProductId = 0;
    config_->MtpManufacturer(name);
    if (name.size() > 128)
        name.resize(128);
    config_->MtpProductId(productId);
    config_->MtpVendorId(vendorId);
    if (!d.mtp) {
        d.mtp.reset(new (std::nothrow) CKvMtpDevice(this, name, vendorId, productId, d.mtpBus));
        if (!d.mtp)
            return kNoMemory;
    }
    if (d.mtp->IsOpen()) {
        mode_ = DeviceMode::Mtp;
        return 0;
    }
    // The first object has to go before the second is made: reset() would otherwise build the new
    // one while the old one still exists.
    CloseDevice();
    config_->MtpAltProductId(altProductId);
    if (altProductId == 0)
        return 0;
    d.mtp.reset(new (std::nothrow) CKvMtpDevice(this, name, vendorId, altProductId, d.mtpBus));
    if (!d.mtp)
        return kNoMemory;
    if (d.mtp->IsOpen())
        mode_ = DeviceMode::Mtp;
    else
        CloseDevice();
    return 0;
}

// Builds a fresh drive object and opens it with Open(0) for a Hostlink or limited player, then
// with Open(1) for the updater's drive. UpdaterMsc skips the first attempt. For the other kinds
// the second attempt runs only when the first found nothing, on the same object.
int CKvUpdater::FindMscDevice(SearchKind kind) {
    KvSearchDevices& d = SearchDevices();
    if (d.msc)
        CloseDevice();
    d.msc.reset(new (std::nothrow) CKvUsbMscDev(this, d.mscOptions));
    if (!d.msc)
        return kNoMemory;
    // The constructor cannot return an error, so a failed drive list or transport is picked up
    // here.
    if (int err = d.msc->GetLastError()) {
        CloseDevice();
        return err;
    }
    int result = 0;
    if (kind == SearchKind::Any || kind == SearchKind::HostlinkOrLimitedMsc) {
        result = d.msc->Open(0);
        if (Found(result) || result == kLimitedFound) {
            // A drive that counts as found may still have come back with -43, so the error state
            // is cleared before the mode is set.
            error_.Clear();
            // Open returns 0 for a limited player as well; this flag is what separates the two
            // modes.
            if (d.msc->IsLimited()) {
                Log("Found Limited MSC device (SDK2.6xx).");
                mode_ = DeviceMode::LimitedMsc;
            } else {
                Log("Found Hostlink MSC device.");
                mode_ = DeviceMode::HostlinkMsc;
            }
            return result;
        }
    }
    if (kind != SearchKind::UpdaterMsc && result == 0)
        return 0;
    result = d.msc->Open(1);
    if (Found(result)) {
        error_.Clear();
        Log("Found Updater MSC device.");
        mode_ = DeviceMode::UpdaterMsc;
    } else {
        CloseDevice();
    }
    return result;
}

// An object that is already open is kept and reported as found. That works because a failed Open
// is followed by CloseDevice, so a pointer still set belongs to an open device.
int CKvUpdater::FindRecoveryOrHidDevice() {
    KvSearchDevices& d = SearchDevices();
    if (d.rec || d.hid)
        return 0;
    d.rec.reset(new (std::nothrow) CKvRecoveryDev(this, d.bootOptions));
    if (!d.rec)
        return kNoMemory;
    int result = d.rec->Open();
    if (result == 0) {
        Log("Found Player Recovery Class device.");
        mode_ = DeviceMode::Recovery;
        return 0;
    }
    CloseDevice();
    // HID is not tried after a missing file; FindAndPrepareDevice ends its loop on this value.
    if (result == kFileMissing)
        return kFileMissing;
    d.hid.reset(new (std::nothrow) CKvHidDevice(this, d.bootOptions));
    if (!d.hid)
        return kNoMemory;
    result = d.hid->Open();
    if (result == 0) {
        Log("Found HID device.");
        mode_ = DeviceMode::Hid;
        return 0;
    }
    CloseDevice();
    return result;
}

// Returns 0 both when a player is ready and when none was found, and may return -43 for a ready
// player whose media is not initialised. The state is held in kind (what to look for), attempts
// (resets to recovery being waited for), waitUpdater (only an updater drive will do) and resetDone
// (the choice of a further reset is open).
int CKvUpdater::FindAndPrepareDevice(int interactive) {
    int err = 0;
    // An interactive search starts with this set, so it skips the background reset stage and
    // decides about a reset inside the loop.
    int resetDone = interactive;
    int waitUpdater = 0;
    int ready = 0;
    int attempts = 0;
    SearchKind kind = SearchKind::Any;
    const int forceRecovery = config_->ForceRecovery();
    const int recoverMtpAndLimited = config_->RecoverMtpAndLimited();
    const bool sdk5 = config_->IsSdk5();
    auto keepAlive = [&] {
        if (interactive && progress_)
            progress_->KeepAlive(1);
    };
    auto setOperation = [&](int code, int value) {
        if (progress_)
            progress_->SetOperation(code, value);
    };
    auto refresh = [&] {
        if (progress_)
            progress_->RefreshDeviceInfo();
    };

    if (mode_ != DeviceMode::None && mode_ != DeviceMode::Recovery)
        CloseDevice();
    Log("Looking for any QRNX MSC, MTP, HID, or Recovery device.");
    // A player sent into recovery mode could never come back without the
    // updater image: say so now, and reset no player into recovery mode.
    std::string why;
    const bool imageReady = UpdaterImageAvailable(&why);
    if (!imageReady)
        Log("No updater image to download (" + why + "): no player will be reset into recovery mode.");
    // The result is ignored on purpose of the flow: the steps below look at mode_ alone.
    FindDevice(SearchKind::Any);
    refresh();

    // First reset stage (background detection only).
    if (!interactive && mode_ != DeviceMode::None) {
        const bool boot = mode_ == DeviceMode::Recovery || mode_ == DeviceMode::Hid;
        const bool msc = mode_ == DeviceMode::HostlinkMsc || mode_ == DeviceMode::UpdaterMsc;
        // Recovery and HID players are already where a download can start, and an ordinary drive
        // needs no reset while forceRecovery is 0. With 0, only MTP and limited players get past
        // this test.
        if (!boot && !(msc && forceRecovery == 0)) {
            setOperation(77, 10);
            bool toUpdater = forceRecovery != 0 && forceRecovery != 1;
            bool toRecovery = forceRecovery == 1;
            // With forceRecovery 0 the reset to the updater is tried first, and recovery mode is
            // the fallback when that fails. With 1 the player goes straight to recovery.
            if (forceRecovery == 0) {
                err = ResetToUpdater();
                toUpdater = err == 0;
                toRecovery = err != 0;
            }
            if (toRecovery) {
                // Background detection gives up quietly: the result is 0 although the player was
                // not moved.
                if (!imageReady)
                    return 0;
                err = ResetToRecovery();
                if (err != 0)
                    return 0;
                Log("Waiting for a Player Recovery Class device or a HID device...");
                attempts = 1;
                kind = SearchKind::RecoveryOrHid;
                resetDone = 1;
            } else if (toUpdater) {
                Log("Waiting for a UPDATER MSC device...");
                kind = SearchKind::UpdaterMsc;
                waitUpdater = 1;
            }
            Pause(1500, interactive);
        }
    }

    // Applies to interactive searches too. It leaves before the loop, so neither the closing log
    // nor the last progress step is reached.
    if (mode_ == DeviceMode::UpdaterMsc || mode_ == DeviceMode::HostlinkMsc) {
        Log("Found an UPDATER MSC device or a Hostlink MSC device that supports updating cmds.");
        return 0;
    }

    for (;;) {
        if (Cancelled())
            break;
        err = FindDevice(kind);
        // err stays nonzero, so the closing lines report it as an error and not as a missing
        // player.
        if (err == kFileMissing)
            break;
        refresh();

        // A reset that did not take: the ROM never showed up as a HID device.
        if (sdk5 && attempts > 0 && err == kNoHidDevice) {
            Pause(2000, interactive);
            Log("FAILED ResetToRecovery. Trying again...");
            if (MtpEnabled()) {
                if (FindMtpDevice() != 0)
                    FindRecoveryOrHidDevice();
                else if (mode_ == DeviceMode::Mtp)
                    Log("Found MTP device.");
                else
                    CloseDevice();
            }
            bool retry = true;
            if (mode_ != DeviceMode::Mtp) {
                int r = FindMscDevice(SearchKind::HostlinkOrLimitedMsc);
                if (!Found(r) && r != kFileMissing)
                    r = FindRecoveryOrHidDevice();
                err = r;
                retry = mode_ == DeviceMode::Mtp || mode_ == DeviceMode::HostlinkMsc;
            }
            if (retry) {
                if (!imageReady)
                    return kFileMissing;
                err = ResetToRecovery();
                // Leaves the method directly, without the closing log or the last refresh.
                if (err != 0)
                    return err;
                Log("Waiting for a Player Recovery Class device or a HID device...");
                kind = SearchKind::RecoveryOrHid;
                ++attempts;
                resetDone = 1;
                Pause(5000, interactive);
                continue;
            }
        }

        // Nothing found.
        if (!Found(err)) {
            // Clearing err makes a search that ends here report that no player was found, with
            // result 0. While a reset is being waited for, the search goes on until a device
            // appears, a file is missing or the user cancels.
            err = 0;
            if (waitUpdater || attempts > 0)
                continue;
            break;
        }

        // Found, but still the device from before the reset.
        const bool boot = mode_ == DeviceMode::Recovery || mode_ == DeviceMode::Hid;
        // After a reset to recovery only a recovery or HID device is accepted, and after a reset
        // to the updater only its drive. With attempts 1, for example, a limited drive is closed
        // and the search repeated.
        if ((attempts > 0 && !boot) || (waitUpdater && mode_ != DeviceMode::UpdaterMsc)) {
            keepAlive();
            CloseDevice();
            continue;
        }

        setOperation(77, 10);
        enum class Next { Reset, Ready, Download } next;
        // Without a reset in this run, as in background detection, the player is taken as it is; a
        // boot device still goes on to the download below.
        if (!resetDone)
            next = Next::Ready;
        else if (boot)
            next = Next::Download;
        else if ((mode_ == DeviceMode::Mtp || mode_ == DeviceMode::LimitedMsc) && recoverMtpAndLimited == 1)
            next = Next::Reset;
        else if (mode_ == DeviceMode::UpdaterMsc)
            next = Next::Ready;
        else if (forceRecovery != 1)
            next = Next::Ready;
        else
            next = Next::Reset;

        if (next == Next::Reset) {
            if (!imageReady) {
                err = kFileMissing;
                break;
            }
            err = ResetToRecovery();
            if (err == kNotSupported && mode_ == DeviceMode::LimitedMsc) {
                // Its boot manager is not erased: the updater firmware comes
                // back as a limited device too, whose drives the update
                // cannot reach, and the player would be left in recovery
                // mode. It stays as it is; the user can put it into
                // recovery mode by hand.
                Log("The Limited MSC device (SDK2.6xx) refused the reset to recovery mode: its boot manager is "
                    "not erased and nothing was changed.");
                err = kRecoveryByHand;
                break;
            }
            // Reached only with an updater image at hand, because the imageReady test comes first.
            // Only -5 leads to the erase; after another error the search still waits for the
            // device to reappear.
            if (err == kNotSupported)
                EraseBootManagerAndReset();
            Log("Waiting for a Player Recovery Class device or a HID device...");
            kind = SearchKind::RecoveryOrHid;
            attempts = 1;
            keepAlive();
            Pause(1000, false);
            if (Cancelled())
                continue;
            keepAlive();
            Pause(1000, false);
            // Up to 180 searches, with a pause after each failed one. Running out does not end the
            // whole search: attempts is 1, so the outer loop keeps looking for the same kind.
            for (int i = 0; i < kPollsAfterReset; ++i) {
                if (Cancelled())
                    break;
                err = FindDevice(SearchKind::RecoveryOrHid);
                if (err == 0)
                    break;
                Pause(1000, interactive);
            }
            // Goes back through FindDevice, which finds the boot device still open and returns 0,
            // so the next round chooses the download. A cancel is caught at the top of the loop.
            continue;
        }
        // Ready with a boot device falls through to the download, since such a player cannot take
        // an update yet.
        if (next == Next::Ready && !boot) {
            ready = 1;
            break;
        }

        // Download to the boot ROM, then wait for the drive it starts.
        attempts = 0;
        // Taken before the download, so that the drive that appears afterwards shows up as a
        // difference.
        const std::uint32_t mask = LogicalDrives();
        err = DownloadFirmware();
        if (err != 0)
            break;
        Log("Waitng for up to 2 minutes for a new Drive to mount...");
        WaitForNewDrive(mask, interactive);
        if (SearchDevices().msc)
            SearchDevices().msc->ReleaseDrives();
        // 0xFF stands for no entry: if the call leaves it unchanged, the player comes back as a
        // Hostlink drive and not as the updater's.
        std::uint8_t updaterIndex = 0xFF;
        config_->FindUpdaterEntry(updaterIndex);
        if (updaterIndex == 0xFF) {
            Log("Waiting for a Hostlink MSC device because there is no updater.sb...");
            kind = SearchKind::HostlinkOrLimitedMsc;
        } else {
            Log("Waiting for an UPDATER MSC device...");
            kind = SearchKind::UpdaterMsc;
        }
    }

    if (interactive)
        setOperation(1, 0);
    if (ready) {
        Log("The device should now be in a mode that supports updating.");
    } else if (err == 0) {
        Log("Failed to find QRNX device connected.");
    } else {
        // The longest text is 76 characters, so 96 is enough. An error of -60 is written as
        // 0xFFFFFFC4(-60).
        char text[96];
        std::snprintf(text, sizeof text, "ERROR! Failed to InitializeDeviceInterface(). error: 0x%08X(%d)",
                      static_cast<unsigned>(err), err);
        Log(text);
    }
    refresh();
    return err;
}

// --- Pass-throughs to the open mass-storage device ---

int CKvUpdater::GetProtocolVersionMajor(std::uint8_t& out) {
    // Without a drive object the answer is -26 and the output argument is left untouched; the
    // other getters below do the same.
    if (!MscDevice())
        return kNoDevice;
    out = MscDevice()->GetProtocolMajor();
    return 0;
}

int CKvUpdater::GetProtocolVersionMinor(std::uint8_t& out) {
    if (!MscDevice())
        return kNoDevice;
    out = MscDevice()->GetProtocolMinor();
    return 0;
}

int CKvUpdater::GetDataDriveLetter(char& out) {
    if (!MscDevice())
        return kNoDevice;
    out = MscDevice()->GetDriveLetter();
    return 0;
}

int CKvUpdater::GetDeviceVersion(CKvVersionInfo& out) {
    if (!MscDevice())
        return kNoDevice;
    out.CopyFrom(MscDevice()->CurrentProductVersion());
    return 0;
}

int CKvUpdater::LockDrives() { return MscDevice() ? MscDevice()->LockDrives() : kNoDevice; }

int CKvUpdater::UnlockDrives() { return MscDevice() ? MscDevice()->UnlockDrives() : kNoDevice; }

int CKvUpdater::GetProgressSteps(std::uint16_t flags, int& out) {
    if (!MscDevice())
        return kNoDevice;
    out = MscDevice()->GetProgressSteps(flags);
    return 0;
}

// Does nothing when no drive object is held, and has no way to report that.
void CKvUpdater::ReleaseDrives() {
    if (MscDevice())
        MscDevice()->ReleaseDrives();
}

// The drive object and mode_ stay in place after a successful reset, although the player has left
// the bus; the next drive search replaces them.
int CKvUpdater::ChipReset() { return MscDevice() ? MscDevice()->ChipReset() : kNoDevice; }

}  // namespace hvx::updater
