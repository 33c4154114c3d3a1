// The media update: every step logs its fixed line; a hidden drive's content
// is on the PC, checked, before the media is erased, and leaves the PC only
// once the player holds it again.

#include "updater/device/kv_media_update.h"

#include "platform/file_replace.h"
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_error_maps.h"
#include "updater/app/kv_progress.h"
#include "updater/app/kv_updater.h"
#include "updater/device/kv_byte_array.h"
#include "updater/device/kv_usb_msc_dev.h"
#include "updater/device/kv_usb_msc_dev_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace hvx::updater {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLongFail = "  FAIL";
constexpr const char* kShortFail = " FAIL";
constexpr int kNoFileSystem = -39;

std::string TagText(const char* format, unsigned tag) {
    char text[96];
    std::snprintf(text, sizeof text, format, tag);
    return text;
}

// Every file of a folder of kept HDS files, and the folder's own entries, on
// the disk before the player's copies may be erased.
bool FlushKeptFolder(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeEc;
        if (it->symlink_status(typeEc).type() == fs::file_type::regular && !platform::flush_to_disk(it->path()))
            return false;
    }
    return !ec && platform::flush_to_disk(folder);
}

}  // namespace

// --- The device steps of the mass-storage device ---

std::uint64_t KvMscMediaSteps::DriveSize(std::uint8_t tag) { return msc_.GetDriveSize(tag); }
int KvMscMediaSteps::ReadDrive(std::uint8_t tag, std::vector<std::uint8_t>& out) {
    // The drive fills the array it is given: size it to the drive.
    CKvByteArray bytes;
    if (bytes.SetSize(static_cast<std::size_t>(msc_.GetDriveSize(tag))) != 0)
        return -1;
    const int err = msc_.ReadDrive(tag, bytes);
    out.assign(bytes.Bytes().begin(), bytes.Bytes().end());
    return err;
}
int KvMscMediaSteps::WriteDrive(std::uint8_t tag, const std::vector<std::uint8_t>& bytes) {
    CKvByteArray data(bytes.size());
    if (data.GetSize() != bytes.size())
        return -1;
    std::copy(bytes.begin(), bytes.end(), data.Data());
    return msc_.WriteDrive(tag, data);
}
bool KvMscMediaSteps::HasSettingsDrive() { return msc_.HasSettingsDrive(); }
std::uint8_t KvMscMediaSteps::ProtocolMajor() { return msc_.GetProtocolMajor(); }
int KvMscMediaSteps::SaveHds(const fs::path& folder, std::vector<KvUnkeptFile>& unkept) {
    msc_.SetHdsFolder(folder);
    const int result = msc_.SaveHds();
    unkept = msc_.UnkeptHds();
    return result;
}
int KvMscMediaSteps::RestoreHds(const fs::path& folder) {
    msc_.SetHdsFolder(folder);
    return msc_.RestoreHds();
}
int KvMscMediaSteps::EraseLogicalMedia() { return msc_.EraseLogicalMedia(0); }
int KvMscMediaSteps::AllocateLogicalMedia() { return msc_.AllocateLogicalMedia(); }
int KvMscMediaSteps::DownloadSystemDrives() { return msc_.DownloadSystemDrives(); }
int KvMscMediaSteps::FormatDataDrives() { return msc_.FormatDataDrives(); }
int KvMscMediaSteps::FormatVolumes() { return msc_.FormatVolumes(); }
int KvMscMediaSteps::InitializeJanus() { return msc_.InitializeJanus(); }
int KvMscMediaSteps::InitializeDataStore() { return msc_.InitializeDataStore(); }
int KvMscMediaSteps::TransferSecondDataDrive() { return msc_.TransferSecondDataDrive(); }

// --- Save and restore ---

int KvMediaUpdate::Log(const std::string& text) { return updater_.Log(text); }

void KvMediaUpdate::Keep(const std::string& name, const std::string& why) {
    const std::string note = "Kept " + kept_.PathOf(name).string() + ": " + why;
    Log(" - " + note);
    notes_.push_back(note);
    kept_files_.push_back({kept_.PathOf(name), why});
}

int KvMediaUpdate::AddPlayersHdsFiles(const fs::path& folder) {
    if (steps_.DriveSize(kDataDriveTag) == 0)
        return 0;
    const fs::path part = kept_.PathOf(std::string(kHdsFolderName) + ".part");
    KvRemoveHdsFolder(part);
    std::string why;
    if (!kept_.PrepareInside(kHdsFolderName, why) ||
        !kept_.PrepareInside(std::string(kHdsFolderName) + ".part", why)) {
        Log(" - " + why);
        return kErrUnsafeFolder;
    }
    std::vector<KvUnkeptFile> unkept;
    int result = steps_.SaveHds(part, unkept);
    if (result == 0)
        result = DecideOnUnkept(unkept);
    std::error_code ec;
    std::vector<fs::path> theirs;
    if (result == 0) {
        for (fs::directory_iterator it(part, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            if (KvIsHdsFile(it->path().filename()))
                theirs.push_back(it->path());
        if (ec)
            result = kKeptImageFailed;
    }
    for (const fs::path& file : theirs) {
        if (result != 0)
            break;
        const std::string name = file.filename().string();
        bool known = false;
        std::error_code listEc;
        for (fs::directory_iterator it(folder, listEc); !listEc && it != fs::directory_iterator(); it.increment(listEc))
            known = known || KvSameNameIgnoringCase(it->path().filename().string(), name);
        if (known || listEc)
            continue;
        // Under a name no later update takes for an HDS file until it is whole.
        const fs::path temp = folder / (name + ".part");
        if (KvCopyToPrivateFile(file, temp) == 0) {
            fs::rename(temp, folder / name, ec);
            if (!ec && !platform::flush_to_disk(folder))
                ec = std::make_error_code(std::errc::io_error);
        } else {
            ec = std::make_error_code(std::errc::io_error);
        }
        if (ec) {
            fs::remove(temp, ec);
            Log(" - Cannot add " + name + " to " + folder.string() + ".");
            result = kKeptImageFailed;
        } else {
            Log(" - Added " + name + " from the player to " + folder.string() + ".");
        }
    }
    // The player's volume without a file system holds no HDS files.
    if (result == kNoFileSystem)
        result = 0;
    KvRemoveHdsFolder(part);
    return result;
}

int KvMediaUpdate::DecideOnUnkept(const std::vector<KvUnkeptFile>& unkept) {
    if (unkept.empty())
        return 0;
    for (const KvUnkeptFile& f : unkept)
        Log(" - Cannot keep " + KvPrintableName(f.name) + " of the player: " + f.why + ".");
    if (!goOnWithout || !goOnWithout(unkept)) {
        Log(" - The update stops before the erase: nothing was erased.");
        left_out_ = unkept;
        return kErrUnreadableFile;
    }
    for (const KvUnkeptFile& f : unkept)
        Log(" - Going on without " + KvPrintableName(f.name) + ": it is lost.");
    left_out_.insert(left_out_.end(), unkept.begin(), unkept.end());
    return 0;
}

void KvMediaUpdate::DropSavedImages() {
    for (const std::string& name : saved_) {
        if (name == kHdsFolderName)
            KvRemoveHdsFolder(kept_.PathOf(name));
        else
            kept_.Remove(name);
    }
    saved_.clear();
}

int KvMediaUpdate::SaveHds(bool& kept) {
    kept = false;
    const fs::path folder = kept_.PathOf(kHdsFolderName);
    std::error_code ec;
    // HDS files left by an interrupted update are the ones from before its
    // erase; a media without a data drive has none to keep.
    if (fs::is_directory(folder, ec)) {
        Log(" - Keeping " + folder.string() + " left by an interrupted update.");
        kept = true;
        return AddPlayersHdsFiles(folder);
    }
    if (steps_.DriveSize(kDataDriveTag) == 0)
        return 0;
    if (kept_.Folder().empty()) {
        // The device would fall back on the current directory.
        Log(" - No folder to keep the HDS files in.");
        return kKeptImageFailed;
    }
    Log("Saving the HDS.");
    // Saved beside the kept folder's name first: a save cut off half-way
    // never looks like a complete set of HDS files to a later update.
    const fs::path part = kept_.PathOf(std::string(kHdsFolderName) + ".part");
    KvRemoveHdsFolder(part);
    std::string why;
    if (!kept_.PrepareInside(std::string(kHdsFolderName) + ".part", why)) {
        Log(" - " + why);
        return kErrUnsafeFolder;
    }
    std::vector<KvUnkeptFile> unkept;
    int result = steps_.SaveHds(part, unkept);
    if (result == kNoFileSystem) {
        // A data volume without any FAT file system holds no HDS files that
        // could be kept; refusing would leave the player without an update
        // for ever. A damaged file or folder is never this case.
        Log(" - No file system on the data volume: no HDS files to keep.");
        result = 0;
    }
    if (result == 0)
        result = DecideOnUnkept(unkept);
    if (result != 0 || !fs::is_directory(part, ec)) {
        KvRemoveHdsFolder(part);
        return result;
    }
    if (!FlushKeptFolder(part)) {
        Log(" - Cannot write " + part.string() + " to the disk.");
        KvRemoveHdsFolder(part);
        return kKeptImageFailed;
    }
    fs::rename(part, folder, ec);
    if (ec) {
        Log(" - Cannot rename " + part.string() + " to " + folder.string() + ".");
        KvRemoveHdsFolder(part);
        return kKeptImageFailed;
    }
    if (!platform::flush_to_disk(folder.parent_path()))
        Log(" - Cannot write the folder " + folder.parent_path().string() + " to the disk.");
    saved_.push_back(kHdsFolderName);
    kept = true;
    return 0;
}

int KvMediaUpdate::SaveDriveToFile(std::uint8_t tag, const std::string& name) {
    const std::uint64_t size = steps_.DriveSize(tag);
    if (size == 0)
        return 0;
    Log(TagText("Saving drive (tag:%02x) to a file.", tag));
    // An image left by an interrupted update holds the content from before
    // that update's erase; the drive may hold less now.
    if (kept_.Has(name)) {
        Log(" - Keeping " + kept_.PathOf(name).string() + " left by an interrupted update.");
        return 0;
    }
    std::vector<std::uint8_t> bytes;
    if (int err = steps_.ReadDrive(tag, bytes))
        return err;
    if (bytes.size() != size) {
        Log(" - Read " + std::to_string(bytes.size()) + " of " + std::to_string(size) + " bytes.");
        return kKeptImageFailed;
    }
    std::string why;
    if (kept_.Keep(name, bytes, why) != 0) {
        Log(" - " + why);
        return kKeptImageFailed;
    }
    Log(" - Kept in " + kept_.PathOf(name).string());
    saved_.push_back(name);
    return 0;
}

int KvMediaUpdate::RestoreDriveFromFile(std::uint8_t tag, const std::string& name) {
    if (!kept_.Has(name))
        return 0;
    const std::uint64_t size = steps_.DriveSize(tag);
    if (size == 0) {
        Keep(name, TagText("the player has no drive with tag %02x", tag));
        return 0;
    }
    Log(TagText("Restoring drive (tag:%02x) from a file.", tag));
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (kept_.Load(name, bytes, why) != 0) {
        char text[160];
        std::snprintf(text, sizeof text, " - Could NOT open %s. Skipping restore drive(tag: %02x).", name.c_str(),
                      static_cast<unsigned>(tag));
        Log(text);
        Keep(name, why);
        return kKeptImageFailed;
    }
    char text[160];
    if (bytes.size() > size) {
        std::snprintf(text, sizeof text, " - File(%d) does NOT fit on drive(%d). Skipping restore drive(tag: %02x).",
                      static_cast<int>(bytes.size()), static_cast<int>(size), static_cast<unsigned>(tag));
        Log(text);
        Keep(name, "it is larger than the drive (" + std::to_string(bytes.size()) + " > " + std::to_string(size) +
                       " bytes)");
        return 0;
    }
    std::snprintf(text, sizeof text, " - File(%d) fits on drive(%d). Writing file...", static_cast<int>(bytes.size()),
                  static_cast<int>(size));
    Log(text);
    if (int err = steps_.WriteDrive(tag, bytes)) {
        Keep(name, "writing it to the player failed (" + std::to_string(err) + ")");
        return err;
    }
    std::vector<std::uint8_t> back;
    const int readErr = steps_.ReadDrive(tag, back);
    if (readErr != 0 || back.size() < bytes.size() || !std::equal(bytes.begin(), bytes.end(), back.begin())) {
        Keep(name, readErr ? "reading it back from the player failed (" + std::to_string(readErr) + ")"
                           : std::string("the player read back different content"));
        return readErr ? readErr : kKeptImageFailed;
    }
    kept_.Remove(name);
    return 0;
}

// --- The media update ---

int KvMediaUpdate::UpdateMedia(std::uint16_t flags) {
    const bool erase = flags & (OP_INIT_MEDIA | OP_ERASE_MEDIA);
    const bool format = flags & OP_FORMAT_DATA;
    const std::uint8_t protocol = steps_.ProtocolMajor();
    CKvConfigInfo* config = updater_.Config();
    int result = 0;
    bool hdsKept = false;

    auto fail = [&](int err, const char* line) {
        if (line)
            Log(line);
        return err;
    };
    // Before the erase was sent, the player still holds everything.
    auto failBeforeErase = [&](int err) {
        DropSavedImages();
        return fail(err, kLongFail);
    };

    // 1. Everything hidden goes to the PC before anything is erased; a save
    // that fails stops here with its error.
    saved_.clear();
    if (erase || format) {
        if ((result = SaveDriveToFile(kSettingsDriveTag, kSettingsImage)))
            return failBeforeErase(result);
        // The erase takes the Janus drive of every protocol, so it is kept
        // for every protocol (it goes back in step 6 for all of them).
        if ((result = SaveDriveToFile(kJanusDriveTag, kJanusImage)))
            return failBeforeErase(result);
        if ((flags & OP_HDS) && (result = SaveHds(hdsKept)))
            return failBeforeErase(result);
        // 2. Re-allocation.
        if (updater_.Progress())
            updater_.Progress()->SetOperation(4, 10);
        Log("Erasing entire media INCLUDING the Janus drive.");
        saved_.clear();
        if ((result = steps_.EraseLogicalMedia()))
            return fail(result, kLongFail);
        Log("Setting Allocation Table.");
        if ((result = steps_.AllocateLogicalMedia()))
            return fail(result, kLongFail);
    }
    // 3.
    if ((flags & OP_DOWNLOAD) && (result = steps_.DownloadSystemDrives()))
        return result;
    // 4.
    if (config && config->StopAfterDownload() != 0)
        return result;
    // 5.
    if ((erase || (format && protocol < 4)) && (result = steps_.FormatDataDrives()))
        return result;
    // 6.
    if (erase || format) {
        if ((result = RestoreDriveFromFile(kSettingsDriveTag, kSettingsImage)))
            return fail(result, kLongFail);
        if ((result = RestoreDriveFromFile(kJanusDriveTag, kJanusImage)))
            return fail(result, kLongFail);
    }
    // 7.
    if (config && config->StopBeforeHds() != 0)
        return result;
    // 8.
    if (format) {
        if ((result = steps_.FormatVolumes()))
            return result;
        if ((flags & OP_HDS) && hdsKept) {
            Log("Restoring the HDS.");
            if ((result = steps_.RestoreHds(kept_.PathOf(kHdsFolderName)))) {
                // Whatever did not read back equal stays on the PC.
                const std::string why = "restoring the HDS failed (" + std::to_string(result) + ")";
                for (const fs::path& file : kept_.Files())
                    if (file.parent_path() == kept_.PathOf(kHdsFolderName))
                        Keep((fs::path(kHdsFolderName) / file.filename()).string(), why);
                return fail(result, kShortFail);
            }
        }
    }
    // 9, 10.
    if (flags & OP_JANUS_INIT) {
        Log("Sending Janus Init command.");
        if ((result = steps_.InitializeJanus()))
            return fail(result, kShortFail);
        Log(" PASS");
    }
    if (flags & OP_DATASTORE_INIT) {
        Log("Sending DataStore Init command.");
        if ((result = steps_.InitializeDataStore()))
            return fail(result, kShortFail);
        Log(" PASS");
    }
    // 11.
    if (format && (flags & OP_COPY_DATA2)) {
        Log("Transferring 2nd Data drive content.");
        if ((result = steps_.TransferSecondDataDrive()))
            return fail(result, kShortFail);
    }
    return result;
}

}  // namespace hvx::updater
