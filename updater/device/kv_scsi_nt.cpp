// CKvScsi_Nt: the volume handle and what is done with it (open, close, lock,
// unlock, dismount, raw sectors, geometry and layout) and the execution of
// one command block. The searches are in kv_scsi_nt_search.cpp.

#include "updater/app/kv_progress.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_updater.h"
#include "updater/device/kv_scsi.h"
#include "updater/device/kv_scsi_pass_through.h"

#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <thread>

namespace hvx::updater {

namespace {

// The text is cut at 255 characters, because vsnprintf stops at the size of the buffer and still
// ends it with a zero.
std::string format(const char* pattern, ...) {
    char buffer[256];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

// Reduces a transport result to one errno value. Zero only means that the command travelled; a
// device that refused it still counts as Ok here, so ExecuteCdb looks at the SCSI status
// separately. A system error the platform supplied wins over the generic value for the transport
// code.
int errno_of(const platform::ScsiResult& result) {
    if (result.transport == platform::TransportResult::Ok)
        return 0;
    if (result.os_error != 0)
        return result.os_error;
    switch (result.transport) {
    case platform::TransportResult::NoDevice:
        return ENODEV;
    case platform::TransportResult::Timeout:
        return ETIMEDOUT;
    case platform::TransportResult::NotSupported:
        return EOPNOTSUPP;
    default:
        return EIO;
    }
}

// The byte position of `sector`, or nullopt when it does not fit in 64 bits.
std::optional<std::uint64_t> byte_offset(std::uint64_t sector, std::uint32_t sectorSize) {
    // Dividing the limit avoids the overflow that multiplying first would cause. With 512-byte
    // sectors the last accepted sector is 2^55 - 1; sector 2^55 would wrap to byte 0. The zero
    // test keeps the division defined.
    if (sectorSize != 0 && sector > std::numeric_limits<std::uint64_t>::max() / sectorSize)
        return std::nullopt;
    return sector * sectorSize;
}

}  // namespace

// A null argument selects the platform's own provider. Both are kept as plain pointers and not
// freed here, so they must outlive this object.
CKvScsi_Nt::CKvScsi_Nt(CKvUpdater* updater, platform::DriveView* drives, platform::RawDiskProvider* disks)
    : CKvScsi(updater, "CKvScsi_Nt"),
      drives_(drives ? drives : &platform::current().drives()),
      disks_(disks ? disks : &platform::raw_disks()) {}

CKvScsi_Nt::~CKvScsi_Nt() = default;

// Returns `code` so that a caller can report and leave in one statement. The error has to be set
// before Capture, which is handed this object and not the numbers. Afterwards the code stays set
// here while the system error is back to 0.
int CKvScsi_Nt::ReportOsError(int code, int osError) {
    SetLastError(code, osError);
    if (CKvUpdater* updater = Updater())
        updater->Error().Capture(*this);
    // The system error has been handed on; the next operation starts clean.
    SetLastError(code, 0);
    return code;
}

// Opens the volume of the letter the last search stored, so OpenByDriveLetter has to come first.
// An open handle is kept whatever it refers to: after OpenDiskOfVolume this returns 0 and the
// whole disk stays open.
int CKvScsi_Nt::OpenVolume() {
    if (disk_)
        return 0;
    int osError = 0;
    disk_ = disks_->open_volume(GetDriveLetter(), osError);
    // ENODEV stands in when the provider failed without giving a reason, so that the failure is
    // not reported with system error 0.
    if (!disk_)
        return ReportOsError(-24, osError ? osError : ENODEV);
    return 0;
}

int CKvScsi_Nt::CloseVolume() {
    disk_.reset();
    return 0;
}

// Drops the handle just as CloseVolume does; neither calls unlock or dismount, so a caller that
// needs those steps must make them before closing.
void CKvScsi_Nt::AbandonVolume() { disk_.reset(); }

// `step` returns 0 or a system error. Ten attempts have nine pauses between them, so at 100 ms a
// lasting failure costs about 900 ms plus the time of the attempts, all on the calling thread.
// Only the error of the last attempt is reported. Without an open disk it fails at once with
// EBADF.
template <typename Step>
int CKvScsi_Nt::Retry(Step step, int failure) {
    if (!disk_)
        return ReportOsError(failure, EBADF);
    int err = 0;
    for (int attempt = 1; attempt <= kVolumeRetries; ++attempt) {
        err = step(*disk_);
        if (err == 0)
            return 0;
        if (attempt < kVolumeRetries)
            std::this_thread::sleep_for(retryPause_);
    }
    return ReportOsError(failure, err);
}

// Lock, unlock and dismount share Retry and differ in the failure code, which tells the caller the
// step that gave up: -31, -32 or -40.
int CKvScsi_Nt::LockVolume() {
    return Retry([](platform::RawDisk& disk) { return disk.lock(); }, -31);
}

int CKvScsi_Nt::UnlockVolume() {
    return Retry([](platform::RawDisk& disk) { return disk.unlock(); }, -32);
}

int CKvScsi_Nt::DismountVolume() {
    return Retry([](platform::RawDisk& disk) { return disk.dismount(); }, -40);
}

int CKvScsi_Nt::WriteSectors(const CKvByteArray& data, std::uint32_t count, std::uint64_t firstSector,
                             std::uint32_t sectorSize) {
    // The count and sector size are checked before they are multiplied, and a refusal is passed on
    // with the check's own code.
    if (int err = KvCheckSectorTransfer(count, sectorSize))
        return Fail(err);
    std::size_t bytes = static_cast<std::size_t>(count) * sectorSize;
    // A buffer that is too short is refused before the disk is touched. A longer one is accepted,
    // and only its first `bytes` bytes are written.
    if (data.GetSize() < bytes)
        return Fail(-3);
    if (!disk_)
        return ReportOsError(-37, EBADF);
    // Positions are 64-bit: a 32-bit byte offset would wrap at 4 GiB and
    // write over the start of the disk.
    auto offset = byte_offset(firstSector, sectorSize);
    if (!offset)
        return ReportOsError(-37, EOVERFLOW);
    if (int err = disk_->write(*offset, data.Bytes().first(bytes)); err != 0)
        return ReportOsError(-37, err);
    return 0;
}

int CKvScsi_Nt::ReadSectors(CKvByteArray& out, std::uint32_t count, std::uint64_t firstSector,
                            std::uint32_t sectorSize) {
    if (int err = KvCheckSectorTransfer(count, sectorSize))
        return Fail(err);
    std::size_t bytes = static_cast<std::size_t>(count) * sectorSize;
    if (!disk_)
        return ReportOsError(-36, EBADF);
    auto offset = byte_offset(firstSector, sectorSize);
    if (!offset)
        return ReportOsError(-36, EOVERFLOW);
    // The sectors are read into a separate buffer, so a failed read leaves the caller's array as
    // it was. The constructor returns nothing, hence the look at GetLastError for a failed
    // allocation.
    CKvByteArray buffer(bytes);
    if (buffer.GetLastError() != 0)
        return Fail(-1);
    if (int err = disk_->read(*offset, buffer.Bytes()); err != 0)
        return ReportOsError(-36, err);
    // The array is enlarged when needed but not shrunk. A caller that passes a larger one must go
    // by count times sector size, not by the array's size.
    if (out.GetSize() < bytes && out.SetSize(bytes) != 0)
        return Fail(-1);
    out.CopyFrom(0, buffer.GetData(), bytes);
    return 0;
}

int CKvScsi_Nt::SetDiskLayout(const KvDiskGeometry& geometry, std::uint32_t hiddenSectors) {
    if (!disk_)
        return ReportOsError(-25, EBADF);
    std::uint64_t bytesPerSector = geometry.bytes_per_sector;
    // The 64-bit bytesPerSector makes this a 64-bit product. With 8 hidden sectors of 512 bytes
    // the partition starts at byte 4096.
    std::uint64_t start = hiddenSectors * bytesPerSector;
    // 100 cylinders, 255 tracks, 63 sectors and 512 bytes give 822528000 bytes; a start of 4096
    // leaves a partition of 822523904. A negative cylinder count is taken as 0, since the cast
    // would turn it into a huge capacity.
    std::uint64_t capacity = static_cast<std::uint64_t>(std::max<std::int64_t>(geometry.cylinders, 0)) *
                             geometry.tracks_per_cylinder * geometry.sectors_per_track * bytesPerSector;
    KvDriveLayout layout;
    layout.signature = 0;
    auto& first = layout.partitions[0];
    first.start_bytes = start;
    // Both values are unsigned, so a start beyond the capacity would wrap to an enormous length;
    // the partition gets length 0 instead.
    first.length_bytes = capacity > start ? capacity - start : 0;
    first.hidden_sectors = hiddenSectors;
    first.number = 1;
    first.type = 6;
    first.recognized = true;
    // The remaining entries get only their one-based number, so index 1 becomes number 2; their
    // other fields keep the defaults of KvDriveLayout.
    for (std::uint32_t i = 1; i < layout.partitions.size(); ++i)
        layout.partitions[i].number = i + 1;
    if (int err = disk_->set_layout(layout); err != 0)
        return ReportOsError(-25, err);
    return 0;
}

// The code -25 is shared with GetDiskLayout, SetDiskLayout and the transport failures of
// ExecuteCdb, so it does not by itself tell which request failed.
int CKvScsi_Nt::GetDiskGeometry(KvDiskGeometry& out) {
    if (!disk_)
        return ReportOsError(-25, EBADF);
    if (int err = disk_->geometry(out); err != 0)
        return ReportOsError(-25, err);
    return 0;
}

int CKvScsi_Nt::GetDiskLayout(KvDriveLayout& out) {
    if (!disk_)
        return ReportOsError(-25, EBADF);
    if (int err = disk_->get_layout(out); err != 0)
        return ReportOsError(-25, err);
    return 0;
}

// `command` holds the command block followed, for a write, by its payload. For a read, the size of
// `response` on entry is the largest answer accepted. Failures return before `response` is
// changed: -23 means the device answered with an error status, -25 that the command did not get
// through.
int CKvScsi_Nt::ExecuteCdb(const CKvByteArray& command, std::size_t cdbLength, bool isWrite,
                           CKvByteArray& response, unsigned timeout) {
    // The volume is opened on demand and stays open afterwards. When a search or OpenDiskOfVolume
    // has left a disk open, the command goes to that one.
    if (!disk_)
        if (int err = OpenVolume(); err != 0)
            return err;
    // Refusing a zero length also makes the later reads of cdb[0] valid.
    if (command.GetSize() < cdbLength || cdbLength == 0)
        return Fail(-3);
    std::span<const std::uint8_t> cdb = command.Bytes().first(cdbLength);
    std::span<const std::uint8_t> payload;
    if (isWrite)
        payload = command.Bytes().subspan(cdbLength);

    CKvByteArray block;
    if (pass_through::Build(block, cdb, isWrite, payload, response.GetSize(), timeout) != 0)
        return Fail(-1);

    std::uint8_t code = cdbLength > 1 ? cdb[1] : 0;
    std::uint8_t parameter = cdbLength > 2 ? cdb[2] : 0;
    if (cdb[0] == kVendorRead || cdb[0] == kVendorWrite)
        Log(format("    Sending Vendor-Specific SCSI %s cmd: 0x%02x(%d), type: 0x%02x(%d), timeout: %d seconds.",
                   cdb[0] == kVendorRead ? "Read" : "Write", code, code, parameter, parameter, timeout));
    else
        Log(format("    Sending Formal SCSI cmd: 0x%02x(%d), timeout: %d seconds.", cdb[0], cdb[0], timeout));

    // The command runs on the transport's worker thread so that the caller,
    // usually the window's thread, keeps handling its messages through the
    // progress sink.
    platform::RawDisk* disk = disk_.get();
    // The worker writes to `block` and `result` by reference, and both live on this stack, so this
    // relies on Run returning only when the command is over. For the same reason nothing reached
    // through KeepAlive may close the volume meanwhile: the worker holds a plain pointer to the
    // disk.
    platform::ScsiResult result;
    CKvProgress* progress = Updater() ? Updater()->Progress() : nullptr;
    worker_.Run(
        [disk, &block, &result] {
            platform::ScsiCommand scsi = pass_through::ToCommand(block);
            result = disk->pass_through(scsi);
        },
        [progress] {
            if (progress)
                progress->KeepAlive(0);
        });

    // Transport failures are handled first, because status and sense mean something only when the
    // command reached the device.
    if (int osError = errno_of(result); osError != 0) {
        Log(format("     FAILED! error: 0x%08X(%d)", static_cast<unsigned>(osError), osError));
        return ReportOsError(-25, osError);
    }
    pass_through::StoreResult(block, result);
    if (pass_through::ScsiStatus(block) != 0) {
        // The view is 18 bytes long whatever the device sent; bytes it did not supply are the
        // zeros of the fresh block.
        std::span<const std::uint8_t> sense = pass_through::Sense(block);
        std::string line = "     SCSI SENSE ERROR! data:";
        for (std::uint8_t byte : sense)
            line += format(" %02X", byte);
        Log(line);
        KeepSense(sense);
        // Set before the capture, which reads the error from this object. No system error goes
        // with it, as the refusal came from the device.
        SetLastError(-23);
        if (CKvUpdater* updater = Updater())
            updater->Error().CaptureWithText(*this, DescribeSense(sense, updater->Resource()));
        return -23;
    }

    // A read hands on exactly the bytes the device sent.
    std::size_t received = 0;
    if (!isWrite) {
        std::size_t length = pass_through::TransferLength(block);
        // With 512 bytes requested and a residual of 476, 36 bytes are handed on. Limiting the
        // residual to the length keeps the unsigned subtraction from wrapping if more is reported
        // missing than was asked for.
        received = std::min(response.GetSize(), length - std::min(result.residual, length));
        response.CopyFrom(0, pass_through::Data(block).first(received));
    }
    // After a write `received` is still 0, so the response comes back empty.
    response.SetSize(received);
    return 0;
}

}  // namespace hvx::updater
