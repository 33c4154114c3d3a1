#include "updater/device/tool/kvdevice_commands.h"

#include "updater/app/kv_config_info.h"
#include "updater/app/kv_fw_component.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_updater.h"
#include "updater/device/kv_sdisk.h"
#include "updater/device/kv_usb_msc_dev.h"
#include "updater/device/tool/kvdevice_report.h"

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

class StderrLog : public CKvBaseToLogger {
public:
    explicit StderrLog(bool verbose) : verbose_(verbose) {}
    int Log(const std::string& text) override {
        if (verbose_)
            std::cerr << text << "\n";
        return 0;
    }

private:
    bool verbose_;
};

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

    // Makes the device object; 0 or its construction error.
    int MakeDevice(bool acceptErased) {
        KvMscOptions options;
        options.acceptUninitializedMedia = acceptErased;
        dev_ = std::make_unique<CKvUsbMscDev>(updater_.get(), options);
        return dev_->GetLastError();
    }

    // Finds the player in the chosen mode, or in updater then hostlink mode.
    // -22 when none is found, else the open's result.
    int OpenPlayer(bool acceptErased) {
        if (int err = MakeDevice(acceptErased))
            return err;
        const std::vector<int> modes = options_.mode ? std::vector<int>{*options_.mode} : std::vector<int>{1, 0};
        for (int mode : modes) {
            const int result = dev_->Open(mode);
            // Found whenever the search kept a letter, even if a firmware
            // file of the drive table is missing.
            if (dev_->Transport() && dev_->Transport()->GetDriveLetter()) {
                report_.Text("drive", std::string(1, dev_->GetDriveLetter()) + ":");
                report_.Text("mode", mode ? "updater" : "hostlink");
                return result;
            }
        }
        return kNotFound;
    }

    // Locks the player's drives for a write; the device layer dismounts a
    // volume the system has mounted, as it does for the updater.
    int Lock() { return dev_->LockDrives(); }

    int Fail(const std::string& what, int code) {
        std::string text;
        std::string details;
        if (code > -62 && code <= 0)
            resource_->BuildErrorText(code, text, details, false);
        if (text.empty())
            text = "error " + std::to_string(code);
        std::cerr << "kvdevice: " << what << ": " << text << (details.empty() ? "" : " " + details) << " (" << code
                  << ")\n";
        report_.Flag("ok", false);
        report_.Number("error", code);
        report_.Text("message", text);
        Print();
        return kExitFailed;
    }
    int FailWith(const std::string& message) {
        std::cerr << "kvdevice: " << message << "\n";
        report_.Flag("ok", false);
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
    Report report_;
};

int List(Session& s, const Options& options) {
    if (int err = s.MakeDevice(true))
        return s.Fail("no device access", err);
    CKvScsi* t = s.dev().Transport();
    const std::vector<int> modes = options.mode ? std::vector<int>{*options.mode} : std::vector<int>{1, 0};
    int found = 0;
    for (int mode : modes)
        for (int index = 0; index < 26; ++index) {
            const int r = t->OpenByDriveLetter(index, mode);
            if (r != 0 && r != -68)
                break;
            Report& p = s.report().Add("players");
            p.Text("drive", std::string(1, t->GetDriveLetter()) + ":");
            p.Text("mode", mode ? "updater" : "hostlink");
            p.Text("protocol",
                   std::to_string(t->GetProtocolMajor()) + "." + std::to_string(t->GetProtocolMinor()));
            p.Flag("limited", r == -68);
            ++found;
        }
    s.report().Number("found", found);
    return s.Done();
}

int Info(Session& s) {
    const int opened = s.OpenPlayer(true);
    if (opened == kNotFound || (opened && opened != kMediaNotInitialised && opened != kNoImage))
        return s.Fail("cannot open the player", opened);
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
    const int opened = s.OpenPlayer(true);
    if (opened && opened != kMediaNotInitialised)
        return s.Fail("cannot open the player", opened);
    CKvUsbMscDev& dev = s.dev();
    if (int err = dev.LoadImages())
        return s.Fail("cannot load the firmware files", err);
    const bool erased = dev.IsMediaErased();
    // Erased media has no volume the system could hold on to.
    if (int err = s.Lock(); err && !erased)
        return s.Fail("cannot lock the player's drives", err);
    if (int err = dev.EraseLogicalMedia(0))
        return s.Fail("cannot erase the media", err);
    if (int err = dev.AllocateLogicalMedia())
        return s.Fail("cannot allocate the media", err);
    if (int err = dev.ReadAllocationTable())
        return s.Fail("cannot read the new allocation table", err);
    dev.UnlockDrives();
    s.AddTable(dev.AllocationTable());
    return s.Done();
}

int Format(Session& s, const Options& options) {
    const int opened = s.OpenPlayer(false);
    if (opened && opened != kNoImage)
        return s.Fail("cannot open the player", opened);
    CKvUsbMscDev& dev = s.dev();
    if (options.fileSystem)
        s.config().SetFileSystem(static_cast<std::uint8_t>(*options.fileSystem));
    if (options.label)
        dev.SetVolumeLabel(*options.label);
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
    const int opened = s.OpenPlayer(false);
    if (opened)
        return s.Fail("cannot open the player", opened);
    CKvUsbMscDev& dev = s.dev();
    if (int err = dev.LoadImages())
        return s.Fail("cannot load the firmware files", err);
    int needed = 1;
    dev.IsAllocationChangeNeeded(needed);
    if (needed)
        return s.FailWith("the player's allocation table does not fit the drive table; run kvdevice allocate first");
    if (int err = s.Lock())
        return s.Fail("cannot lock the player's drives", err);
    if (int err = dev.DownloadSystemDrives()) {
        dev.UnlockDrives();
        return s.Fail("writing the firmware failed", err);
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

}  // namespace

bool IsCommand(const std::string& name) {
    return name == "list" || name == "info" || name == "allocate" || name == "format" || name == "write-firmware";
}

int Run(const Options& options) {
    if (options.folder) {
        std::error_code ec;
        std::filesystem::current_path(*options.folder, ec);
        if (ec) {
            std::cerr << "kvdevice: cannot use the folder " << *options.folder << ": " << ec.message() << "\n";
            return kExitFailed;
        }
    }
    Session s(options);
    if (options.command == "list")
        return List(s, options);
    if (options.command == "info")
        return Info(s);
    if (options.command == "allocate")
        return Allocate(s);
    if (options.command == "format")
        return Format(s, options);
    return WriteFirmware(s);
}

}  // namespace hvx::kvdevice
