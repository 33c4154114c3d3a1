/*
 * Writes a hidden drive in one of two ways, chosen by its tag both in Init and in WriteContent. A
 * Janus drive gets a generated header and fill, sized from the media when it is written; any other
 * drive goes through the image path of the base class. The header lives in the object, so the
 * sector count put in by a write is what a later Init takes as the desired size.
 */
#include "updater/device/kv_hidden_data_drive.h"

#include "updater/device/kv_drive_text.h"

#include <algorithm>
#include <cstring>

namespace hvx::updater {

namespace {

constexpr int kNoFile = -69;
constexpr int kJanusDriveOperation = 18;

// Stores the low `bytes` bytes, lowest first: 256 in two bytes becomes 00 01.
void putLe(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

// Bytes 0 to 15 stay zero, and so does the sector count at 28 to 31 until WriteJanus fills it in.
CKvHiddenDataDrive::CKvHiddenDataDrive() : CKvSystemDrive("CKvHiddenDataDrive", kLogicalDriveHidden) {
    janusHeader_.fill(0);
    putLe(&janusHeader_[16], 0x80071119, 4);
    putLe(&janusHeader_[20], 0x19082879, 4);
    putLe(&janusHeader_[24], 256, 2);
    putLe(&janusHeader_[26], 20, 2);
}

std::uint32_t CKvHiddenDataDrive::JanusSectorCount() const {
    // The top byte is widened to unsigned first, since 0x80 or more shifted by 24 does not fit a
    // signed int.
    return janusHeader_[28] | (janusHeader_[29] << 8) | (janusHeader_[30] << 16) |
           (std::uint32_t{janusHeader_[31]} << 24);
}

int CKvHiddenDataDrive::Init(CKvScsi* transport, CKvUpdater* updater, const KvAllocationEntry* entry,
                             std::uint16_t romRevision) {
    BindSystem(transport, updater, entry, romRevision);
    if (GetTag() == kJanusTag) {
        SetDesiredSize(JanusSectorCount());
        return 0;
    }
    const int err = CreateImage();
    // An entry without a file counts as success, so the error is cleared along with the result.
    if (err == kNoFile) {
        ClearLastError();
        return 0;
    }
    return err;
}

int CKvHiddenDataDrive::WriteContent(int* chunks) {
    return GetTag() == kJanusTag ? WriteJanus(chunks) : WriteImage(chunks);
}

int CKvHiddenDataDrive::WriteJanus(int* chunks) {
    if (int err = RefuseUnbound())
        return err;
    Log(DriveLogLine(" Writing JANUS header info to Logical Drive %d.", CurrentEntry().driveNumber));
    std::uint32_t sectorSize = 0;
    std::uint64_t sectors = 0;
    int err = ReadSectorSize(sectorSize);
    if (!err)
        err = ReadSectorCount(sectors);
    if (!err && sectorSize == 0)
        err = -23;  // no sectors to cut the drive into
    if (err) {
        Log("   FAIL");
        return Fail(err);
    }

    const std::uint32_t total = static_cast<std::uint32_t>(sectors);
    // Must come before WriteChunked, whose callback copies the header into the first chunk.
    putLe(&janusHeader_[28], total, 4);
    // Chunk 1 puts 0xFF back over the header bytes that chunk 0 left in the reused buffer; from
    // chunk 2 on nothing needs changing. `head` keeps both steps inside a chunk shorter than the
    // header.
    return WriteChunked(total, sectorSize, kJanusDriveOperation, chunks, 0xFF,
                        [this](std::uint64_t k, std::uint64_t, std::uint8_t* data, std::size_t bytes) {
                            // The header opens the first chunk; the chunks after
                            // it are 0xFF throughout.
                            const std::size_t head = std::min(bytes, janusHeader_.size());
                            if (k == 0)
                                std::memcpy(data, janusHeader_.data(), head);
                            else if (k == 1)
                                std::fill_n(data, head, 0xFF);
                        });
}

}  // namespace hvx::updater
