/*
 * Builds vendor commands that query media and drives, replace the allocation table, erase, and
 * move sectors, and decodes their answers. Constructors work out the transfer sizes and record an
 * error for a refused type or sector count, so GetLastError needs a look before sending. BuildCdb
 * fills the command block, while payloads are written behind it into the command array, during
 * construction or through SetData. The information getters decode the stored answer on demand and
 * first check that the type fits; the allocation table is instead parsed as its answer arrives.
 */
#include "updater/device/kv_ddi_api_media.h"

#include "updater/app/kv_version_info.h"

#include <algorithm>
#include <optional>

namespace hvx::updater {

namespace {

// Answer sizes of the media-information types; nullopt for the types that
// are refused before sending.
std::optional<std::size_t> media_info_length(std::uint8_t type, std::size_t callerLength) {
    switch (type) {
    case 0:
        return 2;
    case 1:
    case 13:
        return 8;
    case 5:
    case 9:
        return 1;
    case 6:
    case 7:
    case 11:
    case 12:
    case 14:
        return 4;
    case 8:
        return callerLength;
    default:
        return std::nullopt;
    }
}

// Same scheme as media_info_length, with its own type numbers. The empty result is kept apart from
// 0, because 0 is an accepted size when the caller passes no length for type 11.
std::optional<std::size_t> drive_info_length(std::uint8_t type, std::size_t callerLength) {
    switch (type) {
    case 0:
    case 1:
    case 3:
    case 5:
        return 4;
    case 2:
    case 4:
        return 8;
    case 6:
    case 9:
        return 1;
    case 7:
    case 8:
        return 52;
    case 10:
        return 2;
    case 11:
        return callerLength;
    default:
        return std::nullopt;
    }
}

// The bytes of `count` sectors, or 0 when they cannot travel in one command
// (the constructor then keeps KvCheckSectorTransfer's error).
std::size_t sectors_bytes(std::uint32_t count, std::uint32_t sectorSize) {
    // The check comes before the multiplication, so a refused count never sizes a buffer. Once
    // accepted, 8 sectors of 512 bytes give 4096.
    if (KvCheckSectorTransfer(count, sectorSize) != 0)
        return 0;
    return static_cast<std::size_t>(count) * sectorSize;
}

}  // namespace

// The length lookup runs twice: value_or(0) gives the base class a usable size, and the body then
// turns an empty result into -8. Type 8 with length 0 also has size 0 but is not refused.
CKvGetLogicalMediaInfo::CKvGetLogicalMediaInfo(std::uint8_t type, std::size_t length)
    : CKvDdiReadApi("CKvGetLogicalMediaInfo", kVendorCdbLength, media_info_length(type, length).value_or(0), 0),
      type_(type) {
    if (!media_info_length(type, length))
        SetLastError(-8);
}

void CKvGetLogicalMediaInfo::BuildCdb(CKvByteArray& command) const {
    PutVendorHeader(command, kVendorRead, 0x02);
    command.SetByte(2, type_);
}

int CKvGetLogicalMediaInfo::GetMediaSize(std::uint64_t& out) const {
    return type_ == 1 ? ResponseArray().GetU64(0, out) : -8;
}

int CKvGetLogicalMediaInfo::GetMediaType(std::uint8_t& out) const {
    return type_ == 6 ? ResponseArray().GetByte(0, out) : -8;
}

int CKvGetLogicalMediaInfo::GetInitialized(bool& out) const {
    return type_ == 9 ? ResponseArray().GetFlag(0, out) : -8;
}

int CKvGetLogicalMediaInfo::GetValue32(std::uint32_t& out) const {
    if (type_ != 11 && type_ != 12 && type_ != 14)
        return -8;
    return ResponseArray().GetU32(0, out);
}

int CKvGetLogicalMediaInfo::GetRaw8(std::uint8_t (&out)[8]) const {
    return type_ == 13 ? ResponseArray().CopyTo(0, out, 8) : -8;
}

CKvGetLogicalDriveInfo::CKvGetLogicalDriveInfo(std::uint8_t drive, std::uint8_t type, std::size_t length)
    : CKvDdiReadApi("CKvGetLogicalDriveInfo", kVendorCdbLength, drive_info_length(type, length).value_or(0), 0),
      drive_(drive),
      type_(type) {
    if (!drive_info_length(type, length))
        SetLastError(-9);
}

void CKvGetLogicalDriveInfo::BuildCdb(CKvByteArray& command) const {
    PutVendorHeader(command, kVendorRead, 0x12);
    command.SetByte(2, drive_);
    command.SetByte(3, type_);
}

int CKvGetLogicalDriveInfo::GetSectorSize(std::uint32_t& out) const {
    return type_ == 0 ? ResponseArray().GetU32(0, out) : -8;
}

int CKvGetLogicalDriveInfo::GetSectorCount(std::uint64_t& out) const {
    return type_ == 4 ? ResponseArray().GetU64(0, out) : -8;
}

int CKvGetLogicalDriveInfo::GetVersion(CKvVersionInfo& out) const {
    if (type_ != 7 && type_ != 8)
        return -8;
    // The parts are read into locals first, so an error on any of them leaves out unchanged. They
    // take up the first 6 of the 52 bytes expected for types 7 and 8.
    std::uint16_t major = 0, minor = 0, revision = 0;
    const CKvByteArray& answer = ResponseArray();
    if (int err = answer.GetU16(0, major); err != 0)
        return err;
    if (int err = answer.GetU16(2, minor); err != 0)
        return err;
    if (int err = answer.GetU16(4, revision); err != 0)
        return err;
    out.SetMajor(major);
    out.SetMinor(minor);
    out.SetRevision(revision);
    return 0;
}

CKvGetLogicalTable::CKvGetLogicalTable(std::uint8_t entries)
    : CKvDdiReadApi("CKvGetLogicalTable", kVendorCdbLength, 2 + kAllocationEntryBytes * entries, 0),
      room_(entries) {}

void CKvGetLogicalTable::BuildCdb(CKvByteArray& command) const {
    PutVendorHeader(command, kVendorRead, 0x05);
    command.SetByte(2, room_);
}

// The base class goes first because the parsing below works on the stored answer, not on
// `received`. If it reports an error, the table from an earlier answer stays as it was.
int CKvGetLogicalTable::ProcessResponse(std::span<const std::uint8_t> received) {
    if (int err = CKvDdiApi::ProcessResponse(received); err != 0)
        return err;
    // Cleared because entries are appended below; a second answer would otherwise add to the
    // first. A failure partway leaves the device's count together with the entries read before it.
    table_ = {};
    const CKvByteArray& answer = ResponseArray();
    if (answer.GetU16(0, table_.count) != 0)
        return Fail(-3);
    for (std::size_t i = 0; i < table_.count; ++i) {
        // Entries follow the 2-byte count, so entry 0 starts at byte 2 and entry 1 at byte 13.
        std::size_t at = 2 + i * kAllocationEntryBytes;
        // The table holds `room_` entries; a count beyond it cannot be stored.
        if (i >= room_ || NeedResponse(at, kAllocationEntryBytes) != 0)
            return Fail(-3);
        KvAllocationEntry entry;
        // These results are not tested because NeedResponse has just covered all 11 bytes: three
        // single bytes and the 64-bit size at offset 3.
        answer.GetByte(at, entry.driveNumber);
        answer.GetByte(at + 1, entry.type);
        answer.GetByte(at + 2, entry.tag);
        answer.GetU64(at + 3, entry.size);
        table_.entries.push_back(entry);
    }
    return 0;
}

int CKvGetLogicalTable::GetTable(KvAllocationTable& out) const {
    out = table_;
    return 0;
}

CKvAllocateLogicalMedia::CKvAllocateLogicalMedia(const KvAllocationTable& table)
    : CKvDdiWriteApi("CKvAllocateLogicalMedia", kVendorCdbLength, 0, kAllocationEntryBytes * table.entries.size(),
                     kLongCommandTimeout),
      count_(static_cast<std::uint16_t>(table.entries.size())) {
    // After an error in the base class the command array cannot be counted on to have room for the
    // entries, so none are written.
    if (GetLastError() != 0)
        return;
    // Entries go out without their drive number, ten bytes apart; the space
    // left at the end of the payload stays zero.
    CKvByteArray& command = CommandArray();
    // Room is reserved at 11 bytes per entry but filled at 10, so 20 entries use 200 of 220 bytes.
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
        std::size_t at = kVendorCdbLength + 10 * i;
        command.SetByte(at, table.entries[i].type);
        command.SetByte(at + 1, table.entries[i].tag);
        command.SetU64(at + 2, table.entries[i].size);
    }
}

void CKvAllocateLogicalMedia::BuildCdb(CKvByteArray& command) const {
    PutVendorHeader(command, kVendorWrite, 0x06);
    command.SetByte(2, static_cast<std::uint8_t>(count_ & 0xFF));
}

CKvEraseLogicalMedia::CKvEraseLogicalMedia(std::uint8_t flag)
    : CKvDdiWriteApi("CKvEraseLogicalMedia", kVendorCdbLength, 0, 0, kLongCommandTimeout), flag_(flag) {}

void CKvEraseLogicalMedia::BuildCdb(CKvByteArray& command) const {
    PutVendorHeader(command, kVendorWrite, 0x07);
    command.SetByte(2, flag_);
}

CKvReadLogicalDriveSector::CKvReadLogicalDriveSector(std::uint8_t drive, std::uint64_t firstSector,
                                                     std::uint32_t count, std::uint32_t sectorSize)
    : CKvDdiReadApi("CKvReadLogicalDriveSector", kVendorCdbLength, sectors_bytes(count, sectorSize), 0),
      drive_(drive),
      firstSector_(firstSector),
      count_(count),
      sectorSize_(sectorSize) {
    // The size helper shows a refused transfer merely as 0, so the check is repeated to obtain its
    // error. An error already set by the base class takes precedence.
    if (int err = KvCheckSectorTransfer(count, sectorSize); err && GetLastError() == 0)
        SetLastError(err);
}

void CKvReadLogicalDriveSector::BuildCdb(CKvByteArray& command) const {
    PutVendorHeader(command, kVendorRead, 0x13);
    command.SetByte(2, drive_);
    // The 64-bit sector number takes bytes 3 to 10, which puts the 32-bit count in bytes 11 to 14.
    command.SetU64(3, firstSector_);
    command.SetU32(11, count_);
}

int CKvReadLogicalDriveSector::GetSectors(CKvByteArray& out) const {
    return CopySectors(std::size_t{count_} * sectorSize_, out);
}

CKvWriteLogicalDriveSector::CKvWriteLogicalDriveSector(std::uint8_t drive, std::uint64_t firstSector,
                                                       std::uint32_t count, std::uint32_t sectorSize,
                                                       std::span<const std::uint8_t> data)
    : CKvDdiWriteApi("CKvWriteLogicalDriveSector", kVendorCdbLength, 0, sectors_bytes(count, sectorSize)),
      drive_(drive),
      firstSector_(firstSector),
      count_(count) {
    if (int err = KvCheckSectorTransfer(count, sectorSize); err && GetLastError() == 0)
        SetLastError(err);
    if (GetLastError() == 0 && !data.empty())
        SetData(data);
}

int CKvWriteLogicalDriveSector::SetData(std::span<const std::uint8_t> data) {
    if (data.size() > DataOutLength())
        return Fail(-10);
    CKvByteArray& command = CommandArray();
    // Clearing the whole payload first keeps the tail of an earlier, longer call out of this one.
    // With 2 sectors of 512 bytes and 600 bytes of data, the last 424 bytes are zero.
    std::fill(command.GetData() + kVendorCdbLength, command.GetData() + command.GetSize(), std::uint8_t{0});
    return command.CopyFrom(kVendorCdbLength, data);
}

void CKvWriteLogicalDriveSector::BuildCdb(CKvByteArray& command) const {
    PutVendorHeader(command, kVendorWrite, 0x23);
    command.SetByte(2, drive_);
    command.SetU64(3, firstSector_);
    command.SetU32(11, count_);
}

CKvSetLogicalDriveInfo::CKvSetLogicalDriveInfo(std::uint8_t drive, std::uint8_t type, std::uint16_t major,
                                               std::uint16_t minor, std::uint16_t revision)
    : CKvDdiWriteApi("CKvSetLogicalDriveInfo", kVendorCdbLength, 0, 0),
      drive_(drive),
      type_(type),
      major_(major),
      minor_(minor),
      revision_(revision) {}

void CKvSetLogicalDriveInfo::BuildCdb(CKvByteArray& command) const {
    PutVendorHeader(command, kVendorWrite, 0x20);
    command.SetByte(2, drive_);
    command.SetByte(3, type_);
    command.SetU16(4, major_);
    command.SetU16(6, minor_);
    command.SetU16(8, revision_);
}

// Keeps the default timeout, unlike CKvEraseLogicalMedia, which asks for the long one.
CKvEraseLogicalDrive::CKvEraseLogicalDrive(std::uint8_t drive)
    : CKvDdiWriteApi("CKvEraseLogicalDrive", kVendorCdbLength, 0, 0), drive_(drive) {}

void CKvEraseLogicalDrive::BuildCdb(CKvByteArray& command) const {
    PutVendorHeader(command, kVendorWrite, 0x2F);
    command.SetByte(2, drive_);
}

}  // namespace hvx::updater
