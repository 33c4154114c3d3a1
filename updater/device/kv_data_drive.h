#pragma once
// A data drive of the media: the drive a FAT volume is laid out on.

#include "updater/app/kv_array.h"
#include "updater/device/kv_drive.h"

namespace hvx::updater {

class CKvDataDrive : public CKvDrive {
public:
    CKvDataDrive() : CKvDrive("CKvDataDrive", 0, kLogicalDriveData) {}

    void Release() override {}
    int Init(CKvScsi* transport, CKvUpdater* updater, const KvAllocationEntry* entry,
             std::uint16_t romRevision) override {
        Bind(transport, updater, entry);
        romRevision_ = romRevision;
        return 0;
    }
    std::uint16_t RomRevision() const { return romRevision_; }

private:
    std::uint16_t romRevision_ = 0;
};

class CKvDataDrivePtrArray : public CKvOwningPtrArray<CKvDataDrive> {
public:
    explicit CKvDataDrivePtrArray(std::size_t count) : CKvOwningPtrArray("CKvDataDrivePtrArray", count) {}
};

}  // namespace hvx::updater
