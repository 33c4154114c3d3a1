// CKvUsbMscDev: the HDS files and the second data drive's folder read and
// written through the FAT volume itself, with the volume locked. This is the
// road where the system shows no mount of the volume: on Linux a mounted
// volume cannot be locked, so the lock dismounts it and its files are then
// reached only through its sectors.

#include "updater/device/kv_usb_msc_dev.h"

#include "platform/private_files.h"
#include "updater/app/kv_config_info.h"
#include "updater/device/kv_data_drive.h"
#include "updater/device/kv_drive_chunks.h"
#include "updater/device/kv_fat_volume.h"
#include "updater/device/kv_sdisk.h"
#include "updater/device/kv_usb_msc_dev_files.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace fs = std::filesystem;

namespace hvx::updater {

namespace {

constexpr int kCopyFailed = -13;

std::time_t Stamp(const fs::path& file) {
    std::error_code ec;
    const auto written = fs::last_write_time(file, ec);
    if (ec)
        return 0;
    return std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
}

int ReadPcFile(const fs::path& file, std::vector<std::uint8_t>& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return kCopyFailed;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.bad() ? kCopyFailed : 0;
}

}  // namespace

int CKvUsbMscDev::OpenVolumeFiles(int v, std::unique_ptr<KvFatVolume>& out) {
    CKvDataDrive* drive = DataDrive(v);
    if (!drive)
        return kCopyFailed;
    std::uint32_t lastBlock = 0, sectorSize = 0;
    if (int err = drive->GetCapacity(lastBlock, sectorSize))
        return err;
    if (!KvIsSectorSize(sectorSize))
        return kInvalidSectorSize;
    CKvScsi* t = transport_.get();
    // Chunked so that no command carries more than a transfer chunk.
    auto io = [t, sectorSize](bool write) {
        return [t, sectorSize, write](std::uint64_t first, std::uint32_t count, std::uint8_t* bytes) {
            const KvChunks plan(count, sectorSize);
            CKvByteArray chunk;
            for (std::uint64_t k = 0; k < plan.Count(); ++k) {
                const KvChunk c = plan.At(k);
                const std::size_t size = std::size_t{c.count} * sectorSize;
                std::uint8_t* at = bytes + c.first * sectorSize;
                if (chunk.SetSize(0) != 0 || chunk.SetSize(size) != 0)
                    return -1;
                if (write)
                    std::memcpy(chunk.GetData(), at, size);
                const int err = write ? t->WriteSectors(chunk, c.count, first + c.first, sectorSize)
                                      : t->ReadSectors(chunk, c.count, first + c.first, sectorSize);
                if (err)
                    return err;
                if (!write)
                    std::memcpy(at, chunk.GetData(), size);
            }
            return 0;
        };
    };
    auto fat = std::make_unique<KvFatVolume>(io(false), io(true));
    if (int err = fat->Open(sectorSize, std::uint64_t{lastBlock} + 1)) {
        Log(" - The volume holds no FAT file system that can be read.");
        return err;
    }
    out = std::move(fat);
    return 0;
}

std::size_t CKvUsbMscDev::NewRootRoom() {
    CKvDataDrive* drive = DataDrive(0);
    std::uint32_t lastBlock = 0, sectorSize = 0;
    if (!drive || drive->GetCapacity(lastBlock, sectorSize) != 0 || !KvIsSectorSize(sectorSize))
        return SIZE_MAX;
    // The layout the format will write on a drive of this size; the label
    // takes one entry of a FAT16 root.
    const CKvSDisk disk(std::uint64_t{lastBlock} + 1, sectorSize, "", 0, Config() ? Config()->FileSystem() : 0);
    if (disk.GetLastError() != 0 || disk.FatType() != CKvSDisk::kFat16)
        return SIZE_MAX;
    return disk.RootEntries() - 1u;
}

int CKvUsbMscDev::SaveHdsThroughVolume(const fs::path& pcFolder) {
    if (int err = OpenAndLockVolume())
        return Fail(err);
    std::unique_ptr<KvFatVolume> fat;
    std::vector<KvFatVolume::Entry> entries;
    int err = OpenVolumeFiles(0, fat);
    if (!err)
        err = fat->List(KvFatVolume::kRoot, entries);
    if (err)
        return Fail(err);
    KvRemoveHdsFolder(pcFolder);
    std::error_code ec;
    fs::create_directories(pcFolder, ec);
    if (ec)
        return Fail(kCopyFailed);
    // One file that cannot be kept never costs the others: each is noted
    // and the save goes on.
    std::vector<std::string> saved;
    // Files the root of the volume the update makes could not hold are not
    // kept: they could not go back.
    std::size_t room = NewRootRoom();
    for (const KvFatVolume::Entry& e : entries) {
        if (e.folder || !KvIsHdsFile(KvPathOfName(e.name)))
            continue;
        std::string why;
        if (!KvKeepableName(e.name, why)) {
            unkeptHds_.push_back({e.name, why});
            continue;
        }
        // FAT names are one name in any case: two of them would come back
        // as one file.
        if (std::any_of(saved.begin(), saved.end(),
                        [&](const std::string& s) { return KvSameNameIgnoringCase(s, e.name); })) {
            unkeptHds_.push_back({e.name, "the volume holds two files of this name"});
            continue;
        }
        const std::size_t needed = KvFatEntriesFor(e.name);
        if (needed > room) {
            unkeptHds_.push_back({e.name, "the root folder of the volume this update makes (FAT16, " +
                                              std::to_string(CKvSDisk::kFat16RootEntries) +
                                              " entries) has no room left for it"});
            room = 0;
            continue;
        }
        std::vector<std::uint8_t> bytes;
        if (int readErr = fat->ReadFile(e, bytes)) {
            if (readErr != kErrUnreadableFile)
                return Fail(readErr);
            unkeptHds_.push_back({e.name, fat->Problem()});
            continue;
        }
        // Created new and never through a link; a copy counts only once it
        // reads back as the volume holds it.
        const fs::path copy = pcFolder / KvPathOfName(e.name);
        std::vector<std::uint8_t> back;
        if (!platform::write_private_file(copy, bytes, why) || !platform::read_private_file(copy, back, why) ||
            back != bytes) {
            Log(" - " + (why.empty() ? copy.string() + " read back different from the volume's file." : why));
            return Fail(kCopyFailed);
        }
        saved.push_back(e.name);
        if (room != SIZE_MAX)
            room -= needed;
    }
    // The volume stays locked, as after the copy through a mount.
    return 0;
}

int CKvUsbMscDev::RestoreHdsThroughVolume(const fs::path& pcFolder) {
    if (int err = OpenAndLockVolume())
        return Fail(err);
    std::unique_ptr<KvFatVolume> fat;
    if (int err = OpenVolumeFiles(0, fat))
        return Fail(err);
    std::error_code ec;
    fs::directory_iterator it(pcFolder, ec);
    if (ec)
        return Fail(kCopyFailed);
    // A file that cannot be written back never keeps the others off the
    // player: each is written, and the read-back below keeps the PC copy of
    // every one the volume does not hold.
    int firstErr = 0;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeEc;
        if (it->symlink_status(typeEc).type() != fs::file_type::regular || !KvIsHdsFile(it->path().filename()))
            continue;
        std::vector<std::uint8_t> bytes;
        std::string why;
        int err = platform::read_private_file(it->path(), bytes, why) ? 0 : kCopyFailed;
        if (!err)
            err = fat->WriteFile(KvFatVolume::kRoot, KvNameOf(it->path()), bytes, Stamp(it->path()));
        if (err) {
            Log(" - Cannot write " + it->path().string() + " to the player (" + std::to_string(err) + ").");
            if (!firstErr)
                firstErr = err;
        }
    }
    if (ec)
        return Fail(kCopyFailed);
    // The PC copies go only once they read back equal from the volume.
    if (int err = RemoveHdsCopiesReadBack(pcFolder))
        return Fail(firstErr ? firstErr : err);
    if (firstErr)
        return Fail(firstErr);
    transport_->UnlockVolume();
    transport_->CloseVolume();
    transport_->OpenVolume();
    transport_->DismountVolume();
    transport_->CloseVolume();
    return 0;
}

int CKvUsbMscDev::RemoveHdsCopiesReadBack(const fs::path& pcFolder) {
    // A fresh view of the volume: nothing read before the writes answers for it.
    std::unique_ptr<KvFatVolume> fat;
    std::vector<KvFatVolume::Entry> entries;
    int volumeErr = OpenVolumeFiles(0, fat);
    if (!volumeErr)
        volumeErr = fat->List(KvFatVolume::kRoot, entries);
    std::error_code ec;
    std::vector<fs::path> copies;
    for (fs::directory_iterator it(pcFolder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeEc;
        if (it->symlink_status(typeEc).type() == fs::file_type::regular && KvIsHdsFile(it->path().filename()))
            copies.push_back(it->path());
    }
    if (ec)
        return kCopyFailed;
    int result = 0;
    for (const fs::path& copy : copies) {
        std::string why;
        std::vector<std::uint8_t> mine, theirs;
        const std::string name = KvNameOf(copy);
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](const KvFatVolume::Entry& e) {
            return !e.folder && KvSameNameIgnoringCase(e.name, name);
        });
        if (volumeErr)
            why = "the volume could not be read back (" + std::to_string(volumeErr) + ")";
        else if (entry == entries.end())
            why = "the volume does not hold it";
        else if (int err = fat->ReadFile(*entry, theirs))
            why = "reading it back from the volume failed (" + std::to_string(err) + ")";
        else if (ReadPcFile(copy, mine) != 0)
            why = "it cannot be read";
        else if (mine != theirs)
            why = "the volume read back different content";
        if (why.empty()) {
            fs::remove(copy, ec);
            continue;
        }
        Log(" - Kept " + copy.string() + ": " + why);
        result = volumeErr ? volumeErr : kCopyFailed;
    }
    // The folder goes once nothing is left in it.
    if (result == 0)
        fs::remove(pcFolder, ec);
    return result;
}

int CKvUsbMscDev::CopyTreeThroughVolume(const fs::path& source, long count) {
    if (int err = OpenAndLockVolume())
        return Fail(err);
    std::unique_ptr<KvFatVolume> fat;
    if (int err = OpenVolumeFiles(1, fat))
        return Fail(err);
    std::map<fs::path, KvFatVolume::Folder> folders{{fs::path(), KvFatVolume::kRoot}};
    long copied = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(source, ec);
    if (ec)
        return Fail(kCopyFailed);
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path relative = fs::relative(it->path(), source, ec);
        if (ec)
            return Fail(kCopyFailed);
        const auto parent = folders.find(relative.parent_path());
        if (parent == folders.end())
            return Fail(kCopyFailed);
        const fs::file_type type = it->symlink_status(ec).type();
        const std::string name = relative.filename().string();
        int err = 0;
        if (type == fs::file_type::directory) {
            KvFatVolume::Folder made = 0;
            err = fat->MakeFolder(parent->second, name, made, Stamp(it->path()));
            folders[relative] = made;
        } else if (type == fs::file_type::regular) {
            std::vector<std::uint8_t> bytes;
            err = ReadPcFile(it->path(), bytes);
            if (!err)
                err = fat->WriteFile(parent->second, name, bytes, Stamp(it->path()));
            if (!err)
                ++copied;
        }
        if (err)
            return Fail(err);
    }
    if (ec || copied != count)
        return Fail(kCopyFailed);
    return 0;
}

}  // namespace hvx::updater
