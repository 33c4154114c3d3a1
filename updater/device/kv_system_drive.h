#pragma once
// A system drive of the media: it holds one firmware image of the drive
// table. The drive writes the image in chunks (a partial last sector filled
// with 0xFF), verifies it by reading it back, and reads and writes the
// version records the device keeps with the drive.

#include "updater/app/kv_array.h"
#include "updater/device/kv_drive.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace hvx::updater {

class CKvFwComponent;
class CKvVersionInfo;

class CKvSystemDrive : public CKvDrive {
public:
    CKvSystemDrive();
    ~CKvSystemDrive() override;

    // The language the image's resources are loaded in; the device sets it
    // before Init (the pointer arrays construct their drives bare).
    void SetLanguage(std::uint16_t language) { language_ = language; }
    // Where the image is loaded from: the updater's shared images (set by
    // the device before Init), or null for a load of the drive's own.
    std::uint16_t Language() const { return language_; }
    std::uint16_t RomRevision() const { return romRevision_; }

    // Deletes the image.
    void Release() override;
    // Binds the drive and loads the image of its drive-table entry; the
    // desired size becomes the larger of the image and the entry's minimum.
    // 0, -69 (the entry names no file), -11 (the image cannot be loaded) or
    // the image's error.
    int Init(CKvScsi* transport, CKvUpdater* updater, const KvAllocationEntry* entry,
             std::uint16_t romRevision) override;

    // Loads the image again unless it is loaded. Init must have run.
    virtual int LoadImage();
    // Writes the versions and the image; `chunks` receives the number of
    // chunks of the transfer.
    virtual int WriteContent(int* chunks);
    virtual int ReadComponentVersion(CKvVersionInfo& version);
    virtual int ReadProductVersion(CKvVersionInfo& version);
    virtual int GetImageComponentVersion(CKvVersionInfo& version);
    virtual int GetImageProductVersion(CKvVersionInfo& version);
    virtual int WriteComponentVersion(const CKvVersionInfo& version);
    virtual int WriteProductVersion(const CKvVersionInfo& version);

    // Reads the image's sectors back and compares them; -57 on a difference.
    int VerifyImage();

    // The loaded image; null before Init and after Release.
    const CKvFwComponent* Image() const { return image_.get(); }

protected:
    CKvSystemDrive(std::string objectName, std::uint8_t type);

    // Stores the transport, updater, entry and ROM revision.
    void BindSystem(CKvScsi* transport, CKvUpdater* updater, const KvAllocationEntry* entry,
                    std::uint16_t romRevision);
    // Creates the image and sets the desired size from it.
    int CreateImage();
    int WriteImage(int* chunks);

    // Fills one chunk before it is written: its index, its byte offset in
    // the drive, and its bytes (the buffer keeps what the chunk before left).
    using ChunkFill = std::function<void(std::uint64_t chunk, std::uint64_t at, std::uint8_t* data,
                                         std::size_t bytes)>;
    // Writes `total` sectors chunk by chunk from a buffer that starts as
    // `initial` bytes; `chunks` receives the chunk count and the progress
    // hears `operation` with it. A failure logs how far the writing got.
    int WriteChunked(std::uint64_t total, std::uint32_t sectorSize, int operation, int* chunks,
                     std::uint8_t initial, const ChunkFill& fill);

private:
    void SetDesiredSizeFromImage();
    int ReadVersion(std::uint8_t type, CKvVersionInfo& version);
    int WriteVersion(std::uint8_t type, const CKvVersionInfo& version);
    std::string ImageDescription(const char* verb, const char* preposition) const;

    std::shared_ptr<const CKvFwComponent> image_;
    std::uint16_t language_ = 0;
    std::uint16_t romRevision_ = 0;
};

class CKvSystemDrivePtrArray : public CKvOwningPtrArray<CKvSystemDrive> {
public:
    explicit CKvSystemDrivePtrArray(std::size_t count) : CKvOwningPtrArray("CKvSystemDrivePtrArray", count) {}
};

}  // namespace hvx::updater
