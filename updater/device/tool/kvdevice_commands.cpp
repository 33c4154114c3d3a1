#include "updater/device/tool/kvdevice_commands.h"

#include "updater/app/kv_config_info.h"
#include "updater/app/kv_fw_component.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_updater.h"
#include "updater/device/kv_kept_images.h"
#include "updater/device/kv_media_update.h"
#include "updater/device/kv_sdisk.h"
#include "updater/device/kv_usb_msc_dev.h"
#include "updater/device/tool/kvdevice_failure.h"
#include "updater/device/tool/kvdevice_question.h"
#include "updater/device/tool/kvdevice_report.h"
#include "updater/device/tool/kvdevice_rom_players.h"
#include "updater/device/tool/kvdevice_stderr_log.h"
#include "updater/device/tool/kvdevice_select.h"
#include "updater/device/tool/kvdevice_setup.h"
#include "platform/device_lock.h"
#include "platform/platform.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

namespace hvx::kvdevice {

using namespace hvx::updater;

namespace {

constexpr int kNotFound = -22;
constexpr int kNoImage = -11;
constexpr int kMediaNotInitialised = -43;
constexpr int kLimitedDevice = -68;
constexpr int kInvalidHandle = -24;
// Shorter than one sector cannot be a firmware image: not even its header fits.
constexpr std::size_t kShortestImage = 512;

std::string Hex(unsigned value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", width, value);
    return text;
}

std::string HexBytes(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += (i ? " " : "") + Hex(bytes[i], 2);
    return text;
}

const char* DriveTypeName(std::uint8_t type) {
    switch (type) {
    case kLogicalDriveData:
        return "data";
    case kLogicalDriveSystem:
        return "system";
    case kLogicalDriveHidden:
        return "hidden";
    default:
        return "other";
    }
}

const char* MediaTypeName(std::uint8_t type) {
    static const char* names[] = {"NAND", "MMC/SD", "HDD", "RAM", "iNAND"};
    return type < 5 ? names[type] : "unknown";
}

class Session {
public:
    explicit Session(const Options& options) : options_(options), log_(options.verbose) {
        report_.Text("command", options.command);
        resource_ = std::make_unique<CKvResource>(&config_, kLangEnglish);
        config_.Load(resource_.get());
        updater_ = std::make_unique<CKvUpdater>(&config_);
        updater_->AttachResource(resource_.get());
        updater_->AttachLogger(&log_);
    }

    Report& report() { return report_; }
    CKvUsbMscDev& dev() { return *dev_; }
    CKvConfigInfo& config() { return config_; }
    CKvUpdater* updater() { return updater_.get(); }

    // Makes the device object; 0 or its construction error.
    int MakeDevice(bool acceptErased) {
        KvMscOptions options;
        options.acceptUninitializedMedia = acceptErased;
        dev_ = std::make_unique<CKvUsbMscDev>(updater_.get(), options);
        return dev_->GetLastError();
    }

    // Chooses the player (--drive, --serial, or the only one), narrows the
    // device layer's view to it, takes its lock and opens it. 0, the open's
    // result, or kExitUsage / kExitFailed once the failure is reported.
    // `changes`: the command writes the player, so it never guesses.
    int OpenPlayer(bool changes, int& opened) {
        const std::vector<int> modes = options_.mode ? std::vector<int>{*options_.mode} : std::vector<int>{1, 0};
        // Other players are asked for their serial number only when it
        // chooses, or when the choice must be listed.
        std::vector<Player> players = FindPlayers(updater_.get(), modes, options_.serial.has_value());
        std::vector<Player> chosen = players;
        if (options_.drive)
            std::erase_if(chosen, [&](const Player& p) { return p.letter != *options_.drive; });
        if (options_.serial)
            std::erase_if(chosen, [&](const Player& p) { return CompactSerial(p.serial) != *options_.serial; });
        if (chosen.empty())
            return NotFound(players);
        if (chosen.size() > 1 && changes) {
            for (Player& p : chosen)
                ReadSerial(updater_.get(), p);
            std::string list;
            for (const Player& p : chosen) {
                list += std::string("\n  ") + p.letter + ": " + (p.mode ? "updater" : "hostlink") + " mode" +
                        (p.serial.empty() ? "" : ", serial " + CompactSerial(p.serial));
                Report& r = report_.Add("players");
                r.Text("drive", std::string(1, p.letter) + ":");
                if (!p.serial.empty())
                    r.Text("serial", CompactSerial(p.serial));
            }
            FailWith("several players are plugged in; choose one with --drive X or --serial S:" + list,
                     "choose_player");
            return kExitUsage;
        }
        Player& p = chosen.front();
        if (p.serial.empty())
            ReadSerial(updater_.get(), p);
        report_.Text("drive", std::string(1, p.letter) + ":");
        report_.Text("mode", p.mode ? "updater" : "hostlink");
        letter_ = p.letter;
        serial_ = CompactSerial(p.serial);
        platform::DeviceLockAttempt lock = platform::try_lock_device(PlayerIdentity(p));
        if (lock.result == platform::DeviceLockResult::Busy)
            return FailWith("busy: another program is using this device (" + std::string(1, p.letter) +
                                ":); try again when it is done",
                            "busy");
        if (lock.result == platform::DeviceLockResult::Failed)
            return FailWith("cannot take the device's lock: " + lock.detail, "lock_failed");
        lock_ = std::move(lock.lock);
        ShowOnlyDrive(p.letter);
        // Erased media is found too (-43), so the command can say so.
        if (int err = MakeDevice(true))
            return Fail("no device access", err);
        opened = dev_->Open(p.mode);
        if (opened && opened != kMediaNotInitialised && opened != kNoImage && opened != kLimitedDevice && Gone(opened))
            return Fail("the player on " + std::string(1, p.letter) +
                            ": stopped answering while it was opened (unplugged?); nothing was written: plug it in "
                            "again and repeat the command",
                        opened);
        if (!dev_->Transport() || dev_->GetDriveLetter() != p.letter)
            return Fail("the player on " + std::string(1, p.letter) +
                            ": stopped answering (unplugged?); plug it in again and repeat the command",
                        opened ? opened : kNotFound);
        return 0;
    }

    // Why no player was found, and what to do.
    int NotFound(const std::vector<Player>& players) {
        std::string message = "no player found; plug one in (or check the cable)";
        if (options_.drive || options_.serial) {
            message = std::string("no player ") +
                      (options_.drive ? std::string("on drive ") + *options_.drive + ":" : "with serial " + *options_.serial) +
                      "; kvdevice list shows the players plugged in";
        } else if (options_.mode) {
            const int other = *options_.mode ? 0 : 1;
            if (!FindPlayers(updater_.get(), {other}, false).empty())
                message = std::string("no player in ") + (*options_.mode ? "updater" : "hostlink") +
                          " mode; the player plugged in runs in " + (other ? "updater" : "hostlink") +
                          " mode (use --mode " + (other ? "updater" : "hostlink") + " or leave --mode out)";
        }
        (void)players;
        return Fail(message, kNotFound);
    }

    // Locks the player's drives for a write; the device layer dismounts a
    // volume the system has mounted, as it does for the updater.
    int Lock() { return dev_->LockDrives(); }

    // Before a command destroys data (`loss`: what it does to the player):
    // the user says yes on the terminal or with --yes; without a terminal
    // nothing is written (exit 2). 0 to go on, else the exit status once the
    // refusal is reported.
    int Confirm(const std::string& loss) {
        const std::string player = "the player on " + std::string(1, letter_) + ":" +
                                   (serial_.empty() ? "" : " (serial " + serial_ + ")");
        const std::string what = "kvdevice " + options_.command + " " + loss + " of " + player +
                                 "; a volume of it the system has mounted is unmounted first.";
        switch (AskOnTerminal(what + " Go on?", options_.yes, options_.json)) {
        case Answer::Yes:
            return 0;
        case Answer::No:
            return FailWith("nothing was written: the question was answered no", "answered_no");
        case Answer::NobodyToAsk:
            break;
        }
        FailWith(what + " Nothing was written: there is no terminal to ask; give --yes to go on", "question_refused");
        return kExitUsage;
    }

    // Whether a step failed because the player left the bus (unplugged):
    // its handle went bad, or its drive is gone from the system's view.
    bool Gone(int err) const { return err == kInvalidHandle || DriveGone(); }
    bool DriveGone() const {
        return letter_ && platform::current().drives().drive_type(letter_) == platform::DriveType::NoRootDir;
    }
    // A player that left the bus is reported as such, whatever step noticed
    // it: what it answered on its way out (an erased medium, a table that
    // does not fit) is no verdict on the player.
    std::string IfUnplugged(const std::string& what) const {
        if (!DriveGone() || what.find("(unplugged?)") != std::string::npos)
            return what;
        return "the player on " + std::string(1, letter_) + ": stopped answering (unplugged?) during " +
               options_.command + "; what it did may be incomplete: plug it in again and run kvdevice " +
               options_.command + " again";
    }

    // A failure with the updater's code: what happened and what to do, then
    // the updater's own text for the code.
    int Fail(const std::string& what, int code) {
        const std::string message = FailureMessage(resource_.get(), IfUnplugged(what), code);
        std::cerr << "kvdevice: " << message << "\n";
        report_.Flag("ok", false);
        report_.Number("error", code);
        report_.Text("message", message);
        Print();
        return kExitFailed;
    }
    // A failure kvdevice finds itself; `error` names it for scripts.
    int FailWith(const std::string& what, const std::string& error) {
        const std::string message = IfUnplugged(what);
        std::cerr << "kvdevice: " << message << "\n";
        report_.Flag("ok", false);
        report_.Text("error", message == what ? error : "unplugged");
        report_.Text("message", message);
        Print();
        return kExitFailed;
    }
    int Done() {
        report_.Flag("ok", true);
        Print();
        return kExitOk;
    }

    void AddTable(const KvAllocationTable& table) {
        report_.Number("drives", table.count);
        for (const KvAllocationEntry& e : table.entries) {
            Report& r = report_.Add("allocation");
            r.Number("number", e.driveNumber);
            r.Text("type", DriveTypeName(e.type));
            r.Text("tag", "0x" + Hex(e.tag, 2));
            r.Number("bytes", static_cast<std::int64_t>(e.size));
        }
    }

private:
    void Print() {
        if (options_.json) {
            report_.PrintJson(std::cout);
            std::cout << "\n";
        } else {
            report_.PrintText(std::cout);
        }
    }

    const Options& options_;
    CKvConfigInfo config_;
    StderrLog log_;
    std::unique_ptr<CKvResource> resource_;
    std::unique_ptr<CKvUpdater> updater_;
    std::unique_ptr<CKvUsbMscDev> dev_;
    std::unique_ptr<platform::DeviceLock> lock_;
    char letter_ = 0;
    std::string serial_;
    Report report_;
};

// What an open's code means for this command and what to do about it.
std::string OpenFailure(int code) {
    switch (code) {
    case kMediaNotInitialised:
        return "the player's media is erased (not initialised), so it has no drives to work on; "
               "kvdevice allocate sets the media up";
    case kLimitedDevice:
        return "the player runs a limited firmware that does not answer this command; "
               "start it in updater mode and run the command again";
    case kNoImage:  // what to do follows the updater's text (FailureMessage)
        return "a firmware file of the drive table is missing";
    case kInvalidHandle:
        return "the player stopped answering (unplugged?); plug it in again and repeat the command";
    default:
        return "cannot open the player";
    }
}

// Images too short to be firmware are refused before anything is written.
std::string ShortImage(CKvUsbMscDev& dev) {
    for (int i = 0; i < dev.SystemDriveCount(); ++i) {
        const CKvSystemDrive* d = dev.SystemDrive(i);
        if (d->Image() && d->Image()->Size() < kShortestImage)
            return "the firmware file " + d->Image()->FileName() + " holds " + std::to_string(d->Image()->Size()) +
                   " bytes, too few for a firmware image (at least " + std::to_string(kShortestImage) +
                   "); nothing was written";
    }
    return {};
}

int List(Session& s, const Options& options) {
    if (int err = s.MakeDevice(true))
        return s.Fail("no device access", err);
    const std::vector<int> modes = options.mode ? std::vector<int>{*options.mode} : std::vector<int>{1, 0};
    int found = 0;
    for (const Player& player : FindPlayers(s.updater(), modes, true)) {
        if ((options.drive && player.letter != *options.drive) ||
            (options.serial && CompactSerial(player.serial) != *options.serial))
            continue;
        Report& p = s.report().Add("players");
        p.Text("drive", std::string(1, player.letter) + ":");
        p.Text("mode", player.mode ? "updater" : "hostlink");
        p.Text("protocol", player.protocol);
        p.Flag("limited", player.limited);
        if (!player.serial.empty())
            p.Text("serial", CompactSerial(player.serial));
        ++found;
    }
    // Players without a drive are listed too, with what brings them back;
    // --drive, --serial and --mode choose among drives, which they have not.
    if (!options.drive && !options.serial && !options.mode) {
        for (const RomPlayer& player : FindRomPlayers(s.config())) {
            Report& p = s.report().Add("players");
            p.Text("mode", player.mode);
            p.Flag("boot_rom", player.bootRom);
            p.Text("note", RomPlayerNote(player));
            ++found;
        }
    }
    s.report().Number("found", found);
    return s.Done();
}

int Info(Session& s) {
    int opened = 0;
    if (int exit = s.OpenPlayer(false, opened))
        return exit;
    if (opened && opened != kMediaNotInitialised && opened != kNoImage)
        return s.Fail(OpenFailure(opened), opened);
    CKvUsbMscDev& dev = s.dev();
    Report& r = s.report();
    r.Flag("limited", dev.IsLimited());
    r.Text("protocol", std::to_string(dev.GetProtocolMajor()) + "." + std::to_string(dev.GetProtocolMinor()));
    if (!dev.IsLimited()) {
        r.Text("chip_id", Hex(dev.ChipMajorRevision(), 4));
        r.Text("rom_revision", Hex(dev.RomRevision(), 4));
    }
    r.Flag("media_initialised", !dev.IsMediaErased());
    std::uint64_t size = 0;
    if (dev.GetMediaSize(size) == 0)
        r.Number("media_bytes", static_cast<std::int64_t>(size));
    std::uint8_t type = 0;
    if (dev.GetMediaType(type) == 0)
        r.Text("media_type", MediaTypeName(type));
    std::uint32_t value = 0;
    if ((type == 0 || type == 4) && dev.GetMediaValue32(11, value) == 0) {
        r.Number("nand_chip_selects", value);
        if (dev.GetMediaValue32(12, value) == 0)
            r.Text("nand_maker", Hex(value, 2));
        std::uint8_t id[8] = {};
        if (dev.GetNandId(id) == 0)
            r.Text("nand_id", HexBytes(id, 8));
        if (dev.GetMediaValue32(14, value) == 0)
            r.Number("nand_page_bytes", value);
    }
    CKvByteArray serial;
    if (dev.GetChipSerialNumber(serial) == 0)
        r.Text("serial", HexBytes(serial.GetData(), serial.GetSize()));
    // Versions are read once every drive of the table is known.
    if (opened == 0 && !dev.IsLimited())
        r.Text("product_version", dev.CurrentProductVersion().ToString());
    if (opened == kNoImage)
        r.Text("note", "a firmware file of the drive table was not found");
    s.AddTable(dev.AllocationTable());
    return s.Done();
}

int Allocate(Session& s) {
    int opened = 0;
    if (int exit = s.OpenPlayer(true, opened))
        return exit;
    if (opened && opened != kMediaNotInitialised)
        return s.Fail(OpenFailure(opened), opened);
    CKvUsbMscDev& dev = s.dev();
    if (int err = dev.LoadImages())
        return s.Fail(OpenFailure(err == kNoImage ? kNoImage : 0), err);
    if (std::string shortImage = ShortImage(dev); !shortImage.empty())
        return s.FailWith(shortImage, "short_image");
    if (int exit = s.Confirm("erases the whole media and allocates it anew: everything is lost"))
        return exit;
    const bool erased = dev.IsMediaErased();
    // Erased media has no volume the system could hold on to.
    if (int err = s.Lock(); err && !erased)
        return s.Fail(s.Gone(err) ? "the player stopped answering before the erase (unplugged?); nothing was erased: "
                                    "plug it in again and run kvdevice allocate again"
                                  : "cannot lock the player's drives",
                      err);
    // Past the erase the player's old content is gone: a failure from here
    // on leaves it half allocated, and running allocate again completes it.
    const std::string again = "; the media is left erased or half allocated: plug the player in again if it was "
                              "unplugged and run kvdevice allocate again";
    if (int err = dev.EraseLogicalMedia(0))
        return s.Fail(s.Gone(err) ? "the player stopped answering during the erase (unplugged?)" + again
                                            : "cannot erase the media" + again,
                      err);
    if (int err = dev.AllocateLogicalMedia())
        return s.Fail(s.Gone(err) ? "the player stopped answering during the allocation (unplugged?)" + again
                                            : "cannot allocate the media" + again,
                      err);
    if (int err = dev.ReadAllocationTable())
        return s.Fail(s.Gone(err) ? "the player stopped answering after the allocation (unplugged?)" + again
                                  : "cannot read the new allocation table" + again,
                      err);
    dev.UnlockDrives();
    s.AddTable(dev.AllocationTable());
    return s.Done();
}

// Opens the chosen player for a command that writes its drives but not its
// firmware: a missing firmware file does not matter, a limited firmware
// cannot do it. 0, or the exit status once the failure is reported.
int OpenForDriveWrites(Session& s) {
    int opened = 0;
    if (int exit = s.OpenPlayer(true, opened))
        return exit;
    if (opened && opened != kNoImage)
        return s.Fail(OpenFailure(opened), opened);
    if (s.dev().IsLimited())
        return s.Fail(OpenFailure(kLimitedDevice), kLimitedDevice);
    return 0;
}

int Format(Session& s, const Options& options) {
    if (int exit = OpenForDriveWrites(s))
        return exit;
    CKvUsbMscDev& dev = s.dev();
    if (options.fileSystem)
        s.config().SetFileSystem(static_cast<std::uint8_t>(*options.fileSystem));
    if (options.label)
        dev.SetVolumeLabel(*options.label);
    if (int exit = s.Confirm("formats the first data volume: its files are lost"))
        return exit;
    if (int err = s.Lock())
        return s.Fail("cannot lock the player's drives", err);
    if (int err = dev.FormatVolume(0)) {
        dev.UnlockDrives();
        return s.Fail("cannot format the data volume", err);
    }
    dev.UnlockDrives();
    // What was written: the preference decides only between 256 MiB and 2 GiB.
    s.report().Text("file_system", dev.LastFileSystem() == CKvSDisk::kFat32 ? "FAT32" : "FAT16");
    if (options.label)
        s.report().Text("label", *options.label);
    return s.Done();
}

int WriteFirmware(Session& s) {
    int opened = 0;
    if (int exit = s.OpenPlayer(true, opened))
        return exit;
    if (opened)
        return s.Fail(OpenFailure(opened), opened);
    CKvUsbMscDev& dev = s.dev();
    if (dev.IsLimited())
        return s.Fail(OpenFailure(kLimitedDevice), kLimitedDevice);
    if (int err = dev.LoadImages())
        return s.Fail(OpenFailure(err == kNoImage ? kNoImage : 0), err);
    if (std::string shortImage = ShortImage(dev); !shortImage.empty())
        return s.FailWith(shortImage, "short_image");
    // The table is read again below; a player that no longer answers must
    // not be told to re-allocate (which erases everything).
    if (int err = dev.ReadAllocationTable())
        return s.Fail(OpenFailure(kInvalidHandle), err);
    int needed = 1;
    dev.IsAllocationChangeNeeded(needed);
    if (needed)
        return s.FailWith("the player's allocation table does not fit the drive table; run kvdevice allocate first "
                          "(it erases everything on the player)",
                          "allocation_mismatch");
    if (int exit = s.Confirm("overwrites the firmware in the system drives"))
        return exit;
    if (int err = s.Lock())
        return s.Fail(s.Gone(err) ? "the player stopped answering before the firmware write (unplugged?); nothing was "
                                    "written: plug it in again and run kvdevice write-firmware again"
                                  : "cannot lock the player's drives",
                      err);
    if (int err = dev.DownloadSystemDrives()) {
        dev.UnlockDrives();
        return s.Fail(std::string(s.Gone(err) ? "the player stopped answering during the firmware write (unplugged?)"
                                              : "writing the firmware failed") +
                          "; the firmware is not completely written: plug the player in again if it was "
                          "unplugged and run kvdevice write-firmware again",
                      err);
    }
    dev.UnlockDrives();
    for (int i = 0; i < dev.SystemDriveCount(); ++i) {
        const CKvSystemDrive* d = dev.SystemDrive(i);
        Report& r = s.report().Add("written");
        r.Text("tag", "0x" + Hex(d->GetTag(), 2));
        r.Number("number", d->CurrentEntry().driveNumber);
        r.Text("file", d->Image() ? d->Image()->FileName() : "");
        r.Number("bytes", d->Image() ? static_cast<std::int64_t>(d->Image()->Size()) : 0);
        r.Flag("verified", true);
    }
    return s.Done();
}

// A kept image back to the player it came from: its folder is named by the
// player's serial number, and the image is deleted only once the drive
// reads back equal to it.
int Restore(Session& s, const Options& options) {
    if (int exit = OpenForDriveWrites(s))
        return exit;
    CKvUsbMscDev& dev = s.dev();
    CKvByteArray serial;
    if (dev.GetChipSerialNumber(serial) != 0 || serial.IsEmpty())
        return s.FailWith("the player reports no serial number, so no kept image can be shown to be its own; "
                          "nothing was written",
                          "no_serial");
    const std::vector<std::uint8_t> bytes(serial.Bytes().begin(), serial.Bytes().end());
    const KvKeptImages kept(KvKeptImages::DefaultRoot(), KvKeptImages::PlayerFolderName(bytes, dev.ChipMajorRevision()));
    std::vector<std::string> names;
    for (const char* name : {kSettingsImage, kJanusImage})
        if ((!options.image || *options.image == name) && kept.Has(name))
            names.push_back(name);
    s.report().Text("kept_images", kept.Folder().string());
    if (names.empty())
        return s.FailWith("no kept image" + (options.image ? " " + *options.image : std::string()) +
                              " of this player in " + kept.Folder().string() + "; kvdevice backups lists them",
                          "no_backup");
    if (int err = s.Lock())
        return s.Fail("cannot lock the player's drives", err);
    KvMscMediaSteps steps(dev);
    KvMediaUpdate media(*s.updater(), steps, kept);
    std::string stayed;
    for (const std::string& name : names) {
        const int result = media.RestoreDriveFromFile(name == kSettingsImage ? kSettingsDriveTag : kJanusDriveTag, name);
        Report& r = s.report().Add("restored");
        r.Text("file", kept.PathOf(name).string());
        const bool back = result == 0 && !kept.Has(name);
        r.Flag("restored", back);
        if (!back)
            stayed += "\n  " + kept.PathOf(name).string() + (result ? " (cannot be read)" : "");
    }
    dev.UnlockDrives();
    for (const std::string& note : media.Notes())
        stayed += "\n  " + note;
    if (!stayed.empty())
        return s.FailWith("not every kept image went back; what stays on the PC and why:" + stayed, "not_restored");
    return s.Done();
}

}  // namespace

bool IsCommand(const std::string& name) {
    return name == "list" || name == "info" || name == "allocate" || name == "format" || name == "write-firmware" ||
           name == "restore";
}

int Run(const Options& options) {
    const std::string* folder = options.folder ? &*options.folder : nullptr;
    if (int exit = EnterFolders(options.command, folder, options.json); exit >= 0)
        return exit;
    Session s(options);
    if (options.command == "list")
        return List(s, options);
    if (options.command == "info")
        return Info(s);
    if (options.command == "allocate")
        return Allocate(s);
    if (options.command == "format")
        return Format(s, options);
    if (options.command == "restore")
        return Restore(s, options);
    return WriteFirmware(s);
}

}  // namespace hvx::kvdevice
