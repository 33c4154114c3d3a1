#pragma once
// Vendor commands about the media and its logical drives: media and drive
// information, the allocation table and its rewrite, erases, and sector
// reads and writes of one logical drive.

#include "updater/device/kv_ddi_api.h"

#include <cstdint>
#include <span>
#include <vector>

namespace hvx::updater {

class CKvVersionInfo;

// Logical drive types of the allocation table.
inline constexpr std::uint8_t kLogicalDriveData = 0;
inline constexpr std::uint8_t kLogicalDriveSystem = 1;
inline constexpr std::uint8_t kLogicalDriveHidden = 2;

// The number of entries the updater asks for (a 222-byte answer).
inline constexpr std::uint8_t kAllocationTableEntries = 20;
inline constexpr std::size_t kAllocationEntryBytes = 11;

struct KvAllocationEntry {
    std::uint8_t driveNumber = 0;
    std::uint8_t type = 0;
    std::uint8_t tag = 0;
    std::uint64_t size = 0;  // bytes

    bool operator==(const KvAllocationEntry&) const = default;
};

// A media allocation table: the count as the device gave it and the entries
// read so far (all of them when parsing succeeded).
struct KvAllocationTable {
    std::uint16_t count = 0;
    std::vector<KvAllocationEntry> entries;
};

// Types 2, 3, 4, 10 and above 14 fail construction with -8. `length` is the
// answer's size for type 8. Each accessor serves the types named beside it
// and gives -8 for the others.
class CKvGetLogicalMediaInfo : public CKvDdiReadApi {
public:
    explicit CKvGetLogicalMediaInfo(std::uint8_t type, std::size_t length = 0);
    std::uint8_t Type() const { return type_; }

    int GetMediaSize(std::uint64_t& out) const;      // type 1
    int GetMediaType(std::uint8_t& out) const;       // type 6: byte 0
    int GetInitialized(bool& out) const;             // type 9
    int GetValue32(std::uint32_t& out) const;        // types 11, 12, 14
    int GetRaw8(std::uint8_t (&out)[8]) const;       // type 13

protected:
    void BuildCdb(CKvByteArray& command) const override;

private:
    std::uint8_t type_;
};

// Types above 11 fail construction with -9. `length` is the answer's size for
// type 11. Accessors give -8 for a type they do not serve.
class CKvGetLogicalDriveInfo : public CKvDdiReadApi {
public:
    CKvGetLogicalDriveInfo(std::uint8_t drive, std::uint8_t type, std::size_t length = 0);
    std::uint8_t Drive() const { return drive_; }
    std::uint8_t Type() const { return type_; }

    int GetSectorSize(std::uint32_t& out) const;     // type 0
    int GetSectorCount(std::uint64_t& out) const;    // type 4
    int GetVersion(CKvVersionInfo& out) const;       // types 7 and 8

protected:
    void BuildCdb(CKvByteArray& command) const override;

private:
    std::uint8_t drive_;
    std::uint8_t type_;
};

// Reads the allocation table of `entries` entries; the answer is parsed as it
// arrives and the first entry outside the received bytes gives -3.
class CKvGetLogicalTable : public CKvDdiReadApi {
public:
    explicit CKvGetLogicalTable(std::uint8_t entries = kAllocationTableEntries);
    int ProcessResponse(std::span<const std::uint8_t> received) override;
    const KvAllocationTable& Table() const { return table_; }
    int GetTable(KvAllocationTable& out) const;

protected:
    void BuildCdb(CKvByteArray& command) const override;

private:
    std::uint8_t room_;
    KvAllocationTable table_;
};

// Sends the wanted table: CDB byte 2 is the entry count, the payload holds
// per entry its type, tag and 64-bit size (the drive number is not sent).
class CKvAllocateLogicalMedia : public CKvDdiWriteApi {
public:
    explicit CKvAllocateLogicalMedia(const KvAllocationTable& table);

protected:
    void BuildCdb(CKvByteArray& command) const override;

private:
    std::uint16_t count_;
};

class CKvEraseLogicalMedia : public CKvDdiWriteApi {
public:
    explicit CKvEraseLogicalMedia(std::uint8_t flag);

protected:
    void BuildCdb(CKvByteArray& command) const override;

private:
    std::uint8_t flag_;
};

class CKvReadLogicalDriveSector : public CKvDdiReadApi {
public:
    CKvReadLogicalDriveSector(std::uint8_t drive, std::uint64_t firstSector, std::uint32_t count,
                              std::uint32_t sectorSize);
    // Copies the sectors read into `out` (at most out's size bytes); -3
    // when the answer is shorter than the sectors asked for.
    int GetSectors(CKvByteArray& out) const;

protected:
    void BuildCdb(CKvByteArray& command) const override;

private:
    std::uint8_t drive_;
    std::uint64_t firstSector_;
    std::uint32_t count_;
    std::uint32_t sectorSize_;
};

// The data is copied in at construction or with SetData; data longer than
// count × sector size gives -10 and the command is not to be sent. Shorter
// data leaves zero bytes behind it.
class CKvWriteLogicalDriveSector : public CKvDdiWriteApi {
public:
    CKvWriteLogicalDriveSector(std::uint8_t drive, std::uint64_t firstSector, std::uint32_t count,
                               std::uint32_t sectorSize, std::span<const std::uint8_t> data = {});
    int SetData(std::span<const std::uint8_t> data);

protected:
    void BuildCdb(CKvByteArray& command) const override;

private:
    std::uint8_t drive_;
    std::uint64_t firstSector_;
    std::uint32_t count_;
};

// The version travels in the command block (bytes 4-9).
class CKvSetLogicalDriveInfo : public CKvDdiWriteApi {
public:
    CKvSetLogicalDriveInfo(std::uint8_t drive, std::uint8_t type, std::uint16_t major, std::uint16_t minor,
                           std::uint16_t revision);

protected:
    void BuildCdb(CKvByteArray& command) const override;

private:
    std::uint8_t drive_;
    std::uint8_t type_;
    std::uint16_t major_;
    std::uint16_t minor_;
    std::uint16_t revision_;
};

class CKvEraseLogicalDrive : public CKvDdiWriteApi {
public:
    explicit CKvEraseLogicalDrive(std::uint8_t drive);

protected:
    void BuildCdb(CKvByteArray& command) const override;

private:
    std::uint8_t drive_;
};

}  // namespace hvx::updater
