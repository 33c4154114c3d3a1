#pragma once
// A hidden data drive of the media: a private store of the device. The one
// tagged 0x0B (the Janus drive) is written as 0xFF throughout with a 32-byte
// header at its start; the others take the drive-table file, when the entry
// names one, like a system drive. Version records are not kept for them.

#include "updater/device/kv_system_drive.h"

#include <array>
#include <cstdint>

namespace hvx::updater {

class CKvHiddenDataDrive : public CKvSystemDrive {
public:
    static constexpr std::uint8_t kJanusTag = 0x0B;
    static constexpr std::size_t kJanusHeaderSize = 32;

    CKvHiddenDataDrive();

    // The Janus drive takes its desired size from the header and loads no
    // image; the others load theirs, and an entry without a file is no error.
    int Init(CKvScsi* transport, CKvUpdater* updater, const KvAllocationEntry* entry,
             std::uint16_t romRevision) override;
    int WriteContent(int* chunks) override;
    int ReadComponentVersion(CKvVersionInfo&) override { return 0; }
    int ReadProductVersion(CKvVersionInfo&) override { return 0; }
    int GetImageComponentVersion(CKvVersionInfo&) override { return 0; }
    int GetImageProductVersion(CKvVersionInfo&) override { return 0; }
    int WriteComponentVersion(const CKvVersionInfo&) override { return 0; }
    int WriteProductVersion(const CKvVersionInfo&) override { return 0; }

    // The header as it was last written (sector count 0 before).
    const std::array<std::uint8_t, kJanusHeaderSize>& JanusHeader() const { return janusHeader_; }
    std::uint32_t JanusSectorCount() const;

private:
    int WriteJanus(int* chunks);

    std::array<std::uint8_t, kJanusHeaderSize> janusHeader_;
};

class CKvHiddenDataDrivePtrArray : public CKvOwningPtrArray<CKvHiddenDataDrive> {
public:
    explicit CKvHiddenDataDrivePtrArray(std::size_t count)
        : CKvOwningPtrArray("CKvHiddenDataDrivePtrArray", count) {}
};

}  // namespace hvx::updater
