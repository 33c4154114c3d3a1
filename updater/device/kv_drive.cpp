/*
 * Runs the sector reads, writes and erases of one logical drive as device commands. Commands that
 * name the drive pass through SendToDrive, which refuses an unbound drive, and then Send, which
 * checks the command and the transport. ReadSectors and WriteSectors use the sector size that
 * ReadSectorSize keeps, so that must have succeeded first. ReadAll and WriteAll see to this
 * themselves and then move the data chunk by chunk.
 */
#include "updater/device/kv_drive.h"

#include "updater/app/kv_progress.h"
#include "updater/app/kv_updater.h"
#include "updater/device/kv_ddi_api_standard.h"
#include "updater/device/kv_drive_chunks.h"
#include "updater/device/kv_drive_text.h"
#include "updater/device/kv_scsi.h"

#include <algorithm>
#include <cstring>

namespace hvx::updater {

namespace {
constexpr int kNoTransport = -24;
constexpr int kNoSectors = -23;
constexpr int kNotInTable = -30;
}  // namespace

CKvDrive::CKvDrive(std::string objectName, std::uint8_t index, std::uint8_t type)
    : CKvBase(std::move(objectName)), index_(index) {
    // Both entries start without a drive number, so drive commands are refused until Bind or
    // SetCurrentEntry brings in an entry that has one.
    current_.driveNumber = kUnbound;
    current_.type = type;
    desired_.driveNumber = kUnbound;
    desired_.type = type;
}

void CKvDrive::Bind(CKvScsi* transport, CKvUpdater* updater, const KvAllocationEntry* entry) {
    transport_ = transport;
    updater_ = updater;
    if (entry)
        current_ = *entry;
}

void CKvDrive::GetDesiredEntry(KvAllocationEntry* out) const {
    if (out)
        *out = desired_;
}

void CKvDrive::SetDesiredEntry(const KvAllocationEntry* entry) {
    if (entry)
        desired_ = *entry;
}

void CKvDrive::SetCurrentEntry(const KvAllocationEntry* entry) {
    if (entry)
        current_ = *entry;
}

int CKvDrive::Send(CKvDdiApi& command) {
    // A command that failed while being built reports its own error, with the system's error code,
    // even when the transport is missing too.
    if (int err = command.GetLastError(); err)
        return Fail(err, command.GetLastOsError());
    if (!transport_)
        return Fail(kNoTransport);
    return Result(transport_->SendCommand(command));
}

int CKvDrive::RefuseUnbound() {
    // A drive the player's allocation table does not list has no number;
    // 255 must never reach the device as one.
    if (current_.driveNumber != kUnbound)
        return 0;
    // The desired tag is logged because it is what the configuration asked for; the current entry
    // has no drive behind it.
    Log(DriveLogLine("   FAIL: no drive tagged 0x%02x in the allocation table.", desired_.tag));
    return Fail(kNotInTable);
}

int CKvDrive::SendToDrive(CKvDdiApi& command) {
    if (int err = RefuseUnbound())
        return err;
    return Send(command);
}

int CKvDrive::Log(const std::string& text) const { return updater_ ? updater_->Log(text) : 0; }

CKvProgress* CKvDrive::Progress() const { return updater_ ? updater_->Progress() : nullptr; }

void CKvDrive::KeepAlive() const {
    if (CKvProgress* progress = Progress())
        progress->KeepAlive(1);
}

int CKvDrive::ReadSectorSize(std::uint32_t& out) {
    CKvGetLogicalDriveInfo info(current_.driveNumber, 0);
    if (int err = SendToDrive(info); err)
        return err;
    std::uint32_t size = 0;
    if (int err = info.GetSectorSize(size); err)
        return Fail(err);
    // The answer sizes every chunk buffer of this drive: only a size a
    // player can have is taken.
    if (!KvIsSectorSize(size)) {
        Log(DriveLogLine("   FAIL: Logical Drive %d reports sectors of %u bytes; a player's sectors are 512 to "
                         "32768 bytes, a power of two.",
                         current_.driveNumber, size));
        return Fail(kInvalidSectorSize);
    }
    // Both values are set only after the size has passed the check, so a refused answer leaves the
    // caller's value and the kept size as they were.
    out = size;
    sectorSize_ = size;
    return 0;
}

int CKvDrive::ReadSectorCount(std::uint64_t& out) {
    CKvGetLogicalDriveInfo info(current_.driveNumber, 4);
    if (int err = SendToDrive(info); err)
        return err;
    return Result(info.GetSectorCount(out));
}

int CKvDrive::Erase() {
    // SendToDrive checks this again; asking here first keeps the log from announcing an erase that
    // will not be sent.
    if (int err = RefuseUnbound())
        return err;
    Log(DriveLogLine(" Erasing Logical Drive %d.", current_.driveNumber));
    CKvEraseLogicalDrive erase(current_.driveNumber);
    return SendToDrive(erase);
}

int CKvDrive::ReadSectors(std::uint64_t first, std::uint32_t count, CKvByteArray& out) {
    CKvReadLogicalDriveSector read(current_.driveNumber, first, count, sectorSize_);
    if (int err = SendToDrive(read); err)
        return err;
    return Result(read.GetSectors(out));
}

int CKvDrive::WriteSectors(std::uint64_t first, std::uint32_t count, std::span<const std::uint8_t> data) {
    CKvWriteLogicalDriveSector write(current_.driveNumber, first, count, sectorSize_, data);
    return SendToDrive(write);
}

int CKvDrive::ReadAll(CKvByteArray& out) {
    std::uint64_t sectors = 0;
    std::uint32_t sectorSize = 0;
    if (int err = ReadSectorCount(sectors); err)
        return err;
    if (int err = ReadSectorSize(sectorSize); err)
        return err;
    if (sectors == 0 || sectorSize == 0)
        return Fail(kNoSectors);

    // With 512-byte sectors a chunk is 65536 / 512 = 128 sectors, so a drive of 300 sectors is
    // read as 128, 128 and 44.
    const KvChunks chunks(sectors, sectorSize);
    CKvByteArray chunk;
    for (std::uint64_t k = 0; k < chunks.Count(); ++k) {
        const KvChunk c = chunks.At(k);
        const std::size_t bytes = std::size_t{c.count} * sectorSize;
        // A fresh zero-filled chunk each time: nothing of the chunk before
        // can stand in for sectors the device did not send.
        if (chunk.SetSize(0) != 0 || chunk.SetSize(bytes) != 0)
            return Fail(-1);
        if (int err = ReadSectors(c.first, c.count, chunk); err)
            return err;
        // The space left is computed only once `at` is known to lie inside the buffer, so the
        // subtraction cannot go below zero.
        const std::uint64_t at = c.first * sectorSize;
        if (at <= out.GetSize() && bytes <= out.GetSize() - at)
            std::memcpy(out.GetData() + at, chunk.GetData(), bytes);
    }
    return 0;
}

int CKvDrive::WriteAll(const CKvByteArray& data) {
    std::uint32_t sectorSize = 0;
    if (int err = ReadSectorSize(sectorSize); err)
        return err;
    if (sectorSize == 0)
        return Fail(kNoSectors);

    // Rounds up to whole sectors: 1000 bytes at 512 per sector make 2. Empty data makes 0, and the
    // call succeeds without writing.
    const std::uint64_t sectors = (data.GetSize() + sectorSize - 1) / sectorSize;
    const KvChunks chunks(sectors, sectorSize);
    CKvByteArray chunk;
    for (std::uint64_t k = 0; k < chunks.Count(); ++k) {
        const KvChunk c = chunks.At(k);
        const std::size_t bytes = std::size_t{c.count} * sectorSize;
        // A fresh zero-filled chunk each time: the padding after the last
        // byte is zero, not what the chunk before held.
        if (chunk.SetSize(0) != 0 || chunk.SetSize(bytes) != 0)
            return Fail(-1);
        const std::size_t at = static_cast<std::size_t>(c.first * sectorSize);
        // Because the sector count is rounded up from the data size, each chunk starts inside the
        // data. For 1000 bytes the chunk is 1024 long, 1000 are copied and 24 stay zero.
        std::memcpy(chunk.GetData(), data.GetData() + at, std::min(bytes, data.GetSize() - at));
        if (int err = WriteSectors(c.first, c.count, chunk); err)
            return err;
    }
    return 0;
}

int CKvDrive::GetCapacity(std::uint32_t& lastBlock, std::uint32_t& blockSize) {
    // Uses Send and not SendToDrive: the command carries no drive number, so an unbound drive can
    // ask too.
    CKvReadCapacity capacity;
    if (int err = Send(capacity); err)
        return err;
    if (int err = capacity.GetLastBlock(lastBlock); err)
        return Fail(err);
    return Result(capacity.GetBlockSize(blockSize));
}

}  // namespace hvx::updater
