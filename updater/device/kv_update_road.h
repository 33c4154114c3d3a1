#pragma once
// One update of a player from START to the end: find it and bring it into a
// mode that takes firmware, decide the operations, keep its hidden content,
// update its media and put that content back. The road has no window: it
// asks its questions and shows its state through KvUpdateFace, which the
// dialog answers with its boxes and bars and a run without a window
// (KvOptionsFace) answers from its options.

#include "platform/device_lock.h"
#include "updater/app/kv_error_maps.h"
#include "updater/device/kv_kept_images.h"
#include "updater/device/kv_media_update.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hvx::updater {

class CKvUpdater;
class CKvUsbMscDev;

// Question string ids.
inline constexpr int kAskMediaCorrupt = 3640;  // the data area must be formatted (licences lost)
inline constexpr int kAskFormatToo = 3161;     // this update must format the data area too
inline constexpr int kAskGoOnWithout = 3663;   // these files cannot be kept: go on without them (%s: the list)

// Results beside the program's error codes (the string table has no text for
// them; the caller says what happened). Another program holds the player's
// lock: "busy: another program is using this device".
inline constexpr int kDeviceBusy = kErrDeviceBusy;
// The search found a player other than the one the road was told to update.
inline constexpr int kOtherPlayer = kErrOtherPlayer;

class KvUpdateFace {
public:
    virtual ~KvUpdateFace() = default;
    // The layout without option boxes.
    virtual bool Minimal() const = 0;
    virtual bool FormatDataChecked() const = 0;
    virtual void CheckFormatData() = 0;
    virtual bool FullEraseShown() const = 0;
    virtual bool FullEraseChecked() const = 0;
    virtual void CheckFullErase() = 0;
    // Yes (true) or No to the question of string `id`.
    virtual bool AskYesNo(int id) = 0;
    virtual void ResetProgress() {}
    virtual void ReportError(int code) { (void)code; }
    virtual void RefreshVersions() {}
    virtual void RefreshMediaDetails() {}
    // Files of the player that cannot be kept during the update: true goes
    // on without them (they are lost), false stops before the erase.
    virtual bool GoOnWithout(const std::vector<KvUnkeptFile>& files) {
        (void)files;
        return false;
    }
    // The road holds the lock of the player it found (its identity).
    virtual void DeviceClaimed(const std::string& identity) { (void)identity; }
};

// The switches of the command line that steer the road.
struct KvUpdateSwitches {
    bool defaultAnswers = false;  // "default"
    bool eraseMedia = false;      // "erasemedia"
    bool recover2dd = false;      // "recover2dd"
};

// A run without a window: the boxes are its options, every question gets
// `yes` (and is noted).
class KvOptionsFace : public KvUpdateFace {
public:
    bool Minimal() const override { return minimal; }
    bool FormatDataChecked() const override { return formatData; }
    void CheckFormatData() override { formatData = true; }
    bool FullEraseShown() const override { return !minimal; }
    bool FullEraseChecked() const override { return fullErase; }
    void CheckFullErase() override { fullErase = true; }
    bool AskYesNo(int id) override {
        asked.push_back(id);
        return yes;
    }
    void ReportError(int code) override { reported.push_back(code); }
    bool GoOnWithout(const std::vector<KvUnkeptFile>&) override { return withoutUnkept; }

    bool minimal = false;
    bool formatData = false;
    bool fullErase = false;
    bool yes = false;
    // Goes on without files that cannot be kept; never implied by `yes`.
    bool withoutUnkept = false;
    std::vector<int> asked;
    std::vector<int> reported;
};

class KvUpdateRoad {
public:
    KvUpdateRoad(CKvUpdater& updater, KvUpdateFace& face, KvUpdateSwitches switches,
                 std::filesystem::path keptRoot = KvKeptImages::DefaultRoot());

    // The name of a player's lock, the same in every program of the kit:
    // "player-" and its chip serial number in hexadecimal, or its drive
    // letter when it reports no serial number.
    static std::string LockIdentity(const std::vector<std::uint8_t>& serial, char letter);

    // Finds the player and computes the operation flags (empty: nothing to do).
    int PrepareUpdate(std::uint16_t& flags);
    // PrepareUpdate, then the media update and what follows it.
    int DoUpdate();

    std::uint16_t Flags() const { return flags_; }
    // Kept images that stayed on the PC (path and why).
    const std::vector<std::string>& Notes() const { return notes_; }
    // Everything of this player that is on the PC rather than on the player
    // after the update (hidden-drive images, HDS files), each with why; empty
    // when all of it went back. An update that returns 0 with files here did
    // update the firmware but left the player without that content.
    const std::vector<KvKeptFile>& Kept() const { return kept_; }
    // The player's files that could not be kept (see KvMediaUpdate::LeftOut).
    const std::vector<KvUnkeptFile>& LeftOut() const { return left_out_; }
    // Where this player's images are kept; empty before a device was found.
    const std::filesystem::path& KeptFolder() const { return keptFolder_; }

    // The device steps the media update drives (tests may note them).
    std::function<std::unique_ptr<KvMediaSteps>(CKvUsbMscDev&)> makeSteps;
    // When set, only the player of this lock identity is updated; another
    // one found by the search ends the road with kOtherPlayer, unwritten.
    std::string onlyIdentity;

    // One device, one user: from the moment the search found the player
    // until the road is let go (or destroyed) it holds the player's lock, so
    // the caller's closing steps (the chip reset) are covered too. A program
    // that already holds the lock hands it over: a second lock of the same
    // device in one process would find it busy.
    void AdoptLock(std::string identity, std::unique_ptr<platform::DeviceLock> lock);
    void ReleaseDevice();
    const std::string& LockedIdentity() const { return lockedIdentity_; }
    // Why the update could not begin: the player's lock could not be taken
    // (kErrLockUnusable) or the kept images' folder is not safe
    // (kErrUnsafeFolder).
    const std::string& Problem() const { return problem_; }

private:
    int RunMediaUpdate(std::uint16_t flags);
    int KeptImagesOf(CKvUsbMscDev& msc, std::unique_ptr<KvKeptImages>& out);
    // What the player reports of itself besides its serial number.
    static std::string Fingerprint(CKvUsbMscDev& msc);
    // Keeps the player's fingerprint with its images; where the folder holds
    // images of another player of the same serial number, this player's go
    // to a folder of their own and the others stay (a note says so).
    int CheckFingerprint(CKvUsbMscDev& msc, const std::string& player, std::unique_ptr<KvKeptImages>& out);
    int ClaimDevice(CKvUsbMscDev& msc);
    void DeleteSettingsDat();
    void Pause(int milliseconds);

    CKvUpdater& updater_;
    KvUpdateFace& face_;
    KvUpdateSwitches switches_;
    std::filesystem::path keptRoot_;
    std::filesystem::path keptFolder_;
    std::uint16_t flags_ = 0;
    std::vector<std::string> notes_;
    std::vector<KvKeptFile> kept_;
    std::vector<KvUnkeptFile> left_out_;
    std::string lockedIdentity_;
    std::string problem_;
    std::unique_ptr<platform::DeviceLock> lock_;
};

}  // namespace hvx::updater
