/*
 * Lays a file system onto a drive, or copies an image file onto a disk, in raw sectors through the
 * transport. Both public jobs start with ReadCapacity, because the sector size it stores scales
 * every later buffer and position. Format takes its runs of sectors from CKvSDisk and passes them
 * to WriteRun, which cuts them into chunks; the image copy cuts its own. Either way each chunk
 * ends in WriteVerified, which writes it and compares what reads back. Sector positions count from
 * whatever the transport has open, disk or volume, so the order of the open calls decides where
 * data lands.
 */
#include "updater/device/kv_formatter.h"

#include "platform/clock.h"
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_progress.h"
#include "updater/app/kv_updater.h"
#include "updater/device/kv_drive.h"
#include "updater/device/kv_drive_chunks.h"
#include "updater/device/kv_scsi.h"
#include "updater/device/kv_sdisk.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace hvx::updater {

namespace {

constexpr int kCannotOpenFile = -11;
constexpr int kCannotReadFile = -12;
constexpr int kNoTransport = -24;
constexpr int kVerifyFailed = -57;

constexpr int kFormattingStep = 52;
constexpr int kBootSectorStep = 55;
constexpr int kFatCopyStep = 56;
constexpr int kImageFileStep = 73;

// Lets the unique_ptr in WriteImageFile close the file on every early return. unique_ptr skips its
// deleter for a null pointer, so fclose never receives one.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

CKvFormatter::CKvFormatter(CKvUpdater* updater, CKvDrive* dataDrive, CKvScsi* transport, int osClass, int updaterMode)
    : CKvBase("CKvFormatter"),
      updater_(updater),
      dataDrive_(dataDrive),
      transport_(transport),
      osClass_(osClass),
      updaterMode_(updaterMode) {}

CKvProgress* CKvFormatter::Progress() const { return updater_ ? updater_->Progress() : nullptr; }

// Without an updater there is no progress object, and the work goes on unreported.
void CKvFormatter::KeepAlive() const {
    if (CKvProgress* progress = Progress())
        progress->KeepAlive(1);
}

int CKvFormatter::ReadCapacity(std::uint64_t& sectors) {
    if (!dataDrive_ || !transport_)
        return Fail(kNoTransport);
    std::uint32_t lastBlock = 0, blockSize = 0;
    if (int err = dataDrive_->GetCapacity(lastBlock, blockSize); err)
        return Fail(err);
    // The block size sizes the chunk buffers.
    if (!KvIsSectorSize(blockSize))
        return Fail(kInvalidSectorSize);
    // The drive reports its last block's number, so the count is one more. Widening comes first:
    // 0xFFFFFFFF gives 4294967296, where 32-bit addition would wrap to 0.
    sectors = std::uint64_t{lastBlock} + 1;
    sectorSize_ = blockSize;
    return 0;
}

// Releases what is open, then opens and locks the volume, after which sector 0 is the volume's
// first. The first error ends the sequence with nothing rolled back; it is returned raw, and
// Format records it through Fail.
int CKvFormatter::SwitchToVolume() {
    int err = transport_->UnlockVolume();
    if (!err)
        err = transport_->CloseVolume();
    if (!err)
        err = transport_->OpenVolume();
    if (!err)
        err = transport_->LockVolume();
    return err;
}

// `data` has to hold exactly `count` sectors, since its size alone decides how much is compared.
int CKvFormatter::WriteVerified(std::uint64_t position, std::uint32_t count, const CKvByteArray& data) {
    if (int err = transport_->WriteSectors(data, count, position, sectorSize_); err)
        return err;
    KeepAlive();
    // What a short read leaves behind must not pass for the data written.
    if (readBack_.SetSize(data.GetSize()) != 0)
        return -1;
    // The complement differs from the data in every byte (0x55 becomes 0xAA), so a byte the read
    // never filled makes the comparison fail.
    for (std::size_t i = 0; i < data.GetSize(); ++i)
        readBack_.GetData()[i] = static_cast<std::uint8_t>(~data.GetData()[i]);
    if (int err = transport_->ReadSectors(readBack_, count, position, sectorSize_); err)
        return err;
    KeepAlive();
    if (std::memcmp(readBack_.GetData(), data.GetData(), data.GetSize()) != 0)
        return kVerifyFailed;
    return 0;
}

// `position` is passed apart from `run.first` because the boot sector's place depends on what is
// open; the run's own start is not used here.
int CKvFormatter::WriteRun(std::uint64_t position, const KvSectorRun& run) {
    const KvChunks plan(run.count, sectorSize_);
    // Two steps per chunk match the two KeepAlive calls in WriteVerified, and the extra 2 covers a
    // partial last chunk. With 32 sectors per chunk, a run of 100 gives 2 * 3 + 2 = 8 for its four
    // chunks.
    const int value = static_cast<int>(2 * (run.count / plan.PerChunk()) + 2);
    if (CKvProgress* progress = Progress()) {
        if (run.progressCode == kFatCopyStep)
            progress->ReportDriveOperation(kFatCopyStep, value, run.fatCopy);
        else
            progress->SetOperation(run.progressCode, value);
    }
    for (std::uint64_t k = 0; k < plan.Count(); ++k) {
        const KvChunk c = plan.At(k);
        const std::size_t bytes = std::size_t{c.count} * sectorSize_;
        // Zero-filled; the run's first chunk begins with its head bytes (a
        // 512-byte sector image in a larger sector is followed by zeros).
        if (chunk_.SetSize(bytes) != 0)
            return -1;
        chunk_.Fill(0);
        if (k == 0 && !run.head.empty())
            std::memcpy(chunk_.GetData(), run.head.data(), std::min(bytes, run.head.size()));
        if (int err = WriteVerified(position + c.first, c.count, chunk_); err)
            return err;
    }
    return 0;
}

// `mediaErased` matters only at the end, where it decides whether a failed dismount counts.
int CKvFormatter::Format(int mediaErased, const char* label, std::size_t labelLength, int volumeIndex) {
    std::uint64_t sectors = 0;
    int err = ReadCapacity(sectors);
    KeepAlive();
    if (err)
        return err;

    std::uint8_t preference = 0;
    if (updater_ && updater_->Config())
        preference = updater_->Config()->FileSystem();
    CKvSDisk disk(sectors, sectorSize_, label, labelLength, preference);
    KeepAlive();
    if (int diskError = disk.GetLastError(); diskError)
        return Fail(diskError);
    const std::uint32_t hidden = disk.SectorsPerTrack();
    writtenFatType_ = disk.FatType();

    // The partition table and the hidden track go through the whole disk:
    // the one that holds the volume opened for this format. A search by
    // identity could pick an identical player plugged in beside it.
    (void)volumeIndex;
    err = transport_->UnlockVolume();
    if (!err)
        err = transport_->CloseVolume();
    if (!err)
        err = transport_->OpenDiskOfVolume();
    if (!err)
        err = transport_->LockVolume();
    KvDiskGeometry geometry{};
    if (!err)
        err = transport_->GetDiskGeometry(geometry);
    if (!err)
        err = transport_->SetDiskLayout(geometry, hidden);
    // The first failure stops the writing; the remaining runs are passed over and the error is
    // returned below.
    for (const KvSectorRun& run : disk.DiskRuns())
        if (!err)
            err = WriteRun(run.first, run);
    if (err)
        return Fail(err);

    // The boot sector: through the volume on classes 2 and 3, else at
    // sector S of the disk, which is the same place.
    std::uint64_t bootPosition = hidden;
    if (osClass_ == 2 || osClass_ == 3) {
        if ((err = SwitchToVolume()) != 0)
            return Fail(err);
        bootPosition = 0;
    }
    if (CKvProgress* progress = Progress())
        progress->SetOperation(kFormattingStep, 2);
    // Through the platform's clock, which the virtual bus runs faster.
    platform::clock().sleep(bootSectorPause_);
    // The run's own start of 0 is ignored in favour of `bootPosition`: 0 when the volume is open,
    // `hidden` when the whole disk is.
    if ((err = WriteRun(bootPosition, {0, 1, disk.BootSector(), kBootSectorStep, 0})) != 0)
        return Fail(err);

    // The rest is volume-relative.
    if ((err = SwitchToVolume()) != 0)
        return Fail(err);
    for (const KvSectorRun& run : disk.VolumeRuns())
        if ((err = WriteRun(run.first, run)) != 0)
            return Fail(err);

    // A dismount error is dropped when `mediaErased` is set; by then every sector has been written
    // and verified.
    err = transport_->Dismount();
    if (err && !mediaErased)
        return Fail(err);
    return 0;
}

// Copies the configured file byte for byte from sector 0 of the disk, with no layout of its own.
int CKvFormatter::WriteImageFile() {
    std::uint64_t sectors = 0;
    if (int err = ReadCapacity(sectors); err)
        return err;

    // The disk of the second volume, which the caller opened last.
    int err = transport_->OpenDiskOfVolume();
    if (!err)
        err = transport_->LockVolume();
    if (err)
        return Fail(err);

    // Stays empty when no file is configured, which ends in the same error as a file that will not
    // open.
    std::string fileName;
    if (updater_ && updater_->Config() && updater_->Config()->HasSecondDriveFolder())
        fileName = updater_->Config()->SecondDriveFolder();
    std::unique_ptr<std::FILE, FileCloser> file(fileName.empty() ? nullptr : std::fopen(fileName.c_str(), "rb"));
    if (!file)
        return Fail(kCannotOpenFile);

    const std::uint32_t perChunk = KvChunks::SectorsPerChunk(sectorSize_);
    const std::size_t chunkBytes = std::size_t{perChunk} * sectorSize_;
    // Serves the progress total only. If the length cannot be found it stays 0, and the loop below
    // still reads to the end of the file.
    std::uint64_t length = 0;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) {
        const long end = std::ftell(file.get());
        length = end > 0 ? static_cast<std::uint64_t>(end) : 0;
        std::rewind(file.get());
    }
    if (CKvProgress* progress = Progress())
        progress->SetOperation(kImageFileStep, static_cast<int>(2 * (length / sectorSize_ / perChunk) + 2));

    std::uint64_t position = 0;
    for (;;) {
        if (chunk_.SetSize(chunkBytes) != 0)
            return Fail(-1);
        const std::size_t got = std::fread(chunk_.GetData(), 1, chunkBytes, file.get());
        if (got < chunkBytes && std::ferror(file.get()))
            return Fail(kCannotReadFile);
        // Reached by an empty file, or by one whose length is an exact multiple of the chunk size.
        if (got == 0)
            break;
        // The tail is written too, padded with zeros to a whole sector.
        const auto count = static_cast<std::uint32_t>((got + sectorSize_ - 1) / sectorSize_);
        // With 512-byte sectors, a tail of 1000 bytes takes 2 sectors, 1024 bytes, of which the
        // last 24 are zeroed. The resize must keep the bytes just read.
        const std::size_t bytes = std::size_t{count} * sectorSize_;
        if (chunk_.SetSize(bytes) != 0)
            return Fail(-1);
        std::memset(chunk_.GetData() + got, 0, bytes - got);
        if ((err = WriteVerified(position, count, chunk_)) != 0)
            return Fail(err);
        position += count;
        if (got < chunkBytes)
            break;
    }
    file.reset();

    // Unlock and close run even after a failed dismount, so the disk is not left held; the
    // earliest of the three errors is the one returned.
    err = transport_->Dismount();
    const int unlockError = transport_->UnlockVolume();
    const int closeError = transport_->CloseVolume();
    if (!err)
        err = unlockError;
    if (!err)
        err = closeError;
    return err ? Fail(err) : 0;
}

}  // namespace hvx::updater
