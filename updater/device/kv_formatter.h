#pragma once
// Lays out a data drive of the player as a partitioned FAT disk, sector by
// sector through the SCSI transport, reading every write back to verify it;
// and writes a raw whole-disk image file onto the second data volume.
// One formatter serves one Format or WriteImageFile call.

#include "updater/app/kv_base.h"
#include "updater/device/kv_byte_array.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

namespace hvx::updater {

class CKvDrive;
class CKvScsi;
class CKvUpdater;
class CKvProgress;
struct KvSectorRun;

class CKvFormatter : public CKvBase {
public:
    // `osClass`: the operating-system class the update runs on (on classes 2
    // and 3 the boot sector is written through the volume); `updaterMode`: 1
    // when the player runs the updater firmware (it then identifies as such
    // to the physical-drive search).
    CKvFormatter(CKvUpdater* updater, CKvDrive* dataDrive, CKvScsi* transport, int osClass, int updaterMode);

    // Lays out and formats volume `volumeIndex` (0 for the first). On entry
    // the data drive's volume is open and locked; the partition table goes
    // to the disk that holds that volume (-55 when it cannot be known, and
    // nothing is written). On success the volume is open, locked and
    // dismounted. With `mediaErased` set a failed dismount is no
    // error. 0, -33, -34 (no usable layout: nothing written), -57 (a sector
    // read back differs) or the transport's error.
    int Format(int mediaErased, const char* label, std::size_t labelLength, int volumeIndex);

    // Writes the configured second-drive file raw from sector 0 of the disk
    // that holds the transport's current volume (the second volume, which
    // the caller opened; -55 when that disk cannot be known), the whole file: a tail shorter than a chunk is written
    // too, padded with zeros to a whole sector. 0, -11 (the file cannot be
    // opened), -12 (it cannot be read), -57 or the transport's error.
    int WriteImageFile();

    // The file system the last Format laid out (CKvSDisk::kFat16 or
    // kFat32; 0 before a layout was computed).
    std::uint8_t WrittenFatType() const { return writtenFatType_; }

    // The pause before the boot sector is written (100 ms).
    void SetBootSectorPause(std::chrono::milliseconds pause) { bootSectorPause_ = pause; }
    std::uint32_t SectorSize() const { return sectorSize_; }

private:
    int ReadCapacity(std::uint64_t& sectors);
    // Unlock, close, open the volume, lock.
    int SwitchToVolume();
    // Writes `run` at `position` with write-and-verify, reporting its step.
    int WriteRun(std::uint64_t position, const KvSectorRun& run);
    // Writes `count` sectors held in `data` at `position` and reads them back.
    int WriteVerified(std::uint64_t position, std::uint32_t count, const CKvByteArray& data);
    void KeepAlive() const;
    CKvProgress* Progress() const;

    CKvUpdater* updater_;
    CKvDrive* dataDrive_;
    CKvScsi* transport_;
    int osClass_;
    int updaterMode_;
    std::uint32_t sectorSize_ = 0;
    std::uint8_t writtenFatType_ = 0;
    std::chrono::milliseconds bootSectorPause_{100};
    // Chunk buffers, reused for every write and read-back.
    CKvByteArray chunk_;
    CKvByteArray readBack_;
};

}  // namespace hvx::updater
