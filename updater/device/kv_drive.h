#pragma once
// A logical drive of the player's media, as the mass-storage device keeps
// one per configured drive-table entry: the allocation entry the
// configuration asks for ("desired") and the one the device reported
// ("current"), and the per-drive device steps through the vendor commands:
// sector size and count, erase, sector reads and writes, whole-drive reads
// and writes, and the capacity the formatter lays its disk out on.

#include "updater/app/kv_base.h"
#include "updater/device/kv_byte_array.h"
#include "updater/device/kv_ddi_api_media.h"

#include <cstdint>
#include <span>
#include <string>

namespace hvx::updater {

class CKvDdiApi;
class CKvProgress;
class CKvScsi;
class CKvUpdater;

class CKvDrive : public CKvBase {
public:
    // Drive number of an entry not bound to a drive of the device.
    static constexpr std::uint8_t kUnbound = 255;

    ~CKvDrive() override = default;

    virtual void Release() = 0;
    // Binds the drive to the transport (none for a limited device) and the
    // updater; `entry`, when given, becomes the current entry.
    virtual int Init(CKvScsi* transport, CKvUpdater* updater, const KvAllocationEntry* entry,
                     std::uint16_t romRevision) = 0;
    // Copies the desired entry out; nothing when `out` is missing.
    virtual void GetDesiredEntry(KvAllocationEntry* out) const;
    virtual void SetIndex(std::uint8_t index) { index_ = index; }
    virtual std::uint8_t GetIndex() const { return index_; }
    // Reads the drive's sector size from the device and keeps it.
    virtual int ReadSectorSize(std::uint32_t& out);
    virtual int Erase();
    // The desired tag.
    virtual std::uint8_t GetTag() const { return desired_.tag; }
    virtual void SetTag(std::uint8_t tag) { desired_.tag = tag; }

    // Copy an entry in; nothing when it is missing.
    void SetDesiredEntry(const KvAllocationEntry* entry);
    void SetCurrentEntry(const KvAllocationEntry* entry);
    const KvAllocationEntry& DesiredEntry() const { return desired_; }
    const KvAllocationEntry& CurrentEntry() const { return current_; }

    // The drive's size in sectors.
    int ReadSectorCount(std::uint64_t& out);
    // `count` sectors of the current drive at `first`, in the kept sector size.
    int ReadSectors(std::uint64_t first, std::uint32_t count, CKvByteArray& out);
    int WriteSectors(std::uint64_t first, std::uint32_t count, std::span<const std::uint8_t> data);
    int WriteSectors(std::uint64_t first, std::uint32_t count, const CKvByteArray& data) {
        return WriteSectors(first, count, data.Bytes());
    }
    // The whole drive into `out`, which the caller sizes to sector count x
    // sector size (a chunk that does not fit is not copied). -23 when the
    // drive reports no sectors or no sector size.
    int ReadAll(CKvByteArray& out);
    // `data` from sector 0 on; a last partial sector is padded with zeros.
    int WriteAll(const CKvByteArray& data);
    // READ CAPACITY of the disk the transport has open.
    int GetCapacity(std::uint32_t& lastBlock, std::uint32_t& blockSize);

    std::uint32_t SectorSize() const { return sectorSize_; }
    CKvScsi* Transport() const { return transport_; }
    CKvUpdater* Updater() const { return updater_; }
    // Forgets the transport (the device released its drives).
    void Unbind() { transport_ = nullptr; }

protected:
    CKvDrive(std::string objectName, std::uint8_t index, std::uint8_t type);

    // Stores what every Init stores.
    void Bind(CKvScsi* transport, CKvUpdater* updater, const KvAllocationEntry* entry);
    // A command whose construction failed is not sent and its error is
    // returned; otherwise the transport's result. -24 without a transport.
    int Send(CKvDdiApi& command);
    // Send for a command that names the drive by its number: -30 without a
    // device drive behind this one, and nothing is sent.
    int SendToDrive(CKvDdiApi& command);
    // 0 while the drive is bound to a device drive; else logs and gives -30.
    int RefuseUnbound();
    int Log(const std::string& text) const;
    void KeepAlive() const;
    CKvProgress* Progress() const;
    void SetDesiredSize(std::uint64_t size) { desired_.size = size; }
    // Keeps a failure as the last error and hands it back (0 passes through).
    int Result(int code) { return code ? Fail(code) : 0; }

private:
    std::uint8_t index_;
    CKvScsi* transport_ = nullptr;
    CKvUpdater* updater_ = nullptr;
    std::uint32_t sectorSize_ = 0;
    KvAllocationEntry current_;
    KvAllocationEntry desired_;
};

}  // namespace hvx::updater
