/*
 * Moves sectors to and from a drive by splitting a transfer into SCSI commands that fit the
 * 10-byte forms. WriteSectors and ReadSectors build one command per piece and pass it to
 * SendCommand, which prepares it, has ExecuteCdb carry it out and lets a reading command take in
 * its answer. The first error ends the transfer, and pieces already done are not undone. Sense
 * data can be kept as a copy and turned into text.
 */
#include "updater/device/kv_scsi.h"

#include "updater/app/kv_updater.h"
#include "updater/device/kv_ddi_api_standard.h"

#include <algorithm>
#include <cstdio>

namespace hvx::updater {

namespace {

// READ(10) and WRITE(10) carry a 16-bit block count and a 32-bit address;
// one command carries at most kMaxSectorCommandBytes.
// "Unable to get drive map information.": the disk behind a volume is unknown.
constexpr int kNoDiskOfVolume = -55;

// Divides by the sector size, so callers validate that first. The result must be at least 1, or
// their loops would not advance.
std::uint32_t blocks_per_command(std::uint32_t sectorSize) {
    return std::min<std::uint32_t>(0xFFFF, static_cast<std::uint32_t>(kMaxSectorCommandBytes / sectorSize));
}

}  // namespace

CKvScsi::CKvScsi(CKvUpdater* updater, std::string objectName) : CKvBase(std::move(objectName)), updater_(updater) {}

int CKvScsi::WriteSectors(const CKvByteArray& data, std::uint32_t count, std::uint64_t firstSector,
                          std::uint32_t sectorSize) {
    if (!KvIsSectorSize(sectorSize))
        return Fail(kInvalidSectorSize);
    // Widened before multiplying: 8388608 sectors of 512 bytes are 2^32 bytes, which would wrap to
    // 0 in 32 bits.
    std::size_t total = static_cast<std::size_t>(count) * sectorSize;
    if (data.GetSize() < total)
        return Fail(-3);
    std::uint32_t done = 0;
    while (done < count) {
        std::uint32_t n = std::min(count - done, blocks_per_command(sectorSize));
        std::uint64_t block = firstSector + done;
        // Tests the last block of this piece: block 0xFFFFFFFF with n = 1 passes, with n = 2 it
        // fails. Earlier pieces have been written by then.
        if (block + n - 1 > 0xFFFFFFFFu)
            return Fail(-37);
        std::size_t at = static_cast<std::size_t>(done) * sectorSize;
        CKvWrite command(static_cast<std::uint32_t>(block), static_cast<std::uint16_t>(n), sectorSize,
                         data.Bytes().subspan(at, static_cast<std::size_t>(n) * sectorSize));
        if (int err = SendCommand(command); err != 0)
            return err;
        done += n;
    }
    return 0;
}

int CKvScsi::ReadSectors(CKvByteArray& out, std::uint32_t count, std::uint64_t firstSector,
                         std::uint32_t sectorSize) {
    if (!KvIsSectorSize(sectorSize))
        return Fail(kInvalidSectorSize);
    std::size_t total = static_cast<std::size_t>(count) * sectorSize;
    // The array only grows; a larger one keeps its size, and the bytes past total stay as they
    // were.
    if (out.GetSize() < total && out.SetSize(total) != 0)
        return Fail(-1);
    std::uint32_t done = 0;
    while (done < count) {
        std::uint32_t n = std::min(count - done, blocks_per_command(sectorSize));
        std::uint64_t block = firstSector + done;
        if (block + n - 1 > 0xFFFFFFFFu)
            return Fail(-36);
        CKvRead command(static_cast<std::uint32_t>(block), static_cast<std::uint16_t>(n), sectorSize);
        if (int err = SendCommand(command); err != 0)
            return err;
        const CKvByteArray& answer = command.ResponseArray();
        std::size_t want = static_cast<std::size_t>(n) * sectorSize;
        // Checked before copying, since a short answer would be read past its end.
        if (answer.GetSize() < want)
            return Fail(-36);
        out.CopyFrom(static_cast<std::size_t>(done) * sectorSize, answer.GetData(), want);
        done += n;
    }
    return 0;
}

int CKvScsi::SetDiskLayout(const KvDiskGeometry&, std::uint32_t) { return 0; }

// Reports success without touching the layout, so 0 from this default does not mean it was filled
// in.
int CKvScsi::GetDiskLayout(KvDriveLayout&) { return 0; }

int CKvScsi::OpenByPhysicalDrive(int, int) { return 0; }

int CKvScsi::OpenDiskOfVolume() { return Fail(kNoDiskOfVolume); }

int CKvScsi::SendCommand(CKvDdiApi& command) {
    // A command that could not be built is never sent.
    if (int err = command.GetLastError(); err != 0)
        return err;
    if (int err = command.Prepare(); err != 0)
        return err;
    // Sized before the command runs, so a failed allocation stops it before anything reaches the
    // drive.
    CKvByteArray response(command.ResponseLength());
    if (response.GetLastError() != 0)
        return Fail(-1);
    if (int err = ExecuteCdb(command.CommandArray(), command.CdbLength(), command.IsWrite(), response,
                             command.Timeout());
        err != 0)
        return err;
    if (command.IsWrite())
        return 0;
    return command.ProcessResponse(response.Bytes());
}

void CKvScsi::KeepSense(std::span<const std::uint8_t> sense) {
    // The caller's bytes are only borrowed, so they are copied, and the old sense is replaced once
    // the copy is complete.
    auto copy = std::make_unique<CKvByteArray>(sense.size());
    copy->CopyFrom(0, sense);
    sense_ = std::move(copy);
}

int CKvScsi::Log(const std::string& text) { return updater_ ? updater_->Log(text) : 0; }

std::string DescribeSense(std::span<const std::uint8_t> sense, CKvBaseToResource* resource) {
    // Sense key 9 is vendor specific. Fourteen bytes are needed because bytes 12 and 13 form the
    // code: 0x80 and 0x02 give 0x8002. A code without a text falls through to the hex dump.
    if (sense.size() >= 14 && (sense[2] & 0x0F) == 9 && resource) {
        int code = sense[12] << 8 | sense[13];
        std::string text;
        if (resource->GetSenseText(code, text) == 0)
            return text;
    }
    std::string hex = "\n";
    for (std::size_t i = 0; i < sense.size(); ++i) {
        // Room for a blank, two digits and the terminator. Empty sense yields just the newline.
        char part[4];
        std::snprintf(part, sizeof part, i ? " %02X" : "%02X", sense[i]);
        hex += part;
    }
    return hex;
}

}  // namespace hvx::updater
