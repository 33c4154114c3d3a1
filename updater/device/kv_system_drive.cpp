/*
 * Loads the firmware image of one system drive, writes it to the drive and checks it by reading it
 * back. Init binds the drive and then creates the image, which LoadImage, WriteImage and
 * VerifyImage share through image_. Writing sends the two version records, reads the sector size
 * and passes the image to WriteChunked, which takes its bytes from a callback. Verifying cuts the
 * image up with the same KvChunks plan and stops at the first chunk that differs.
 */
#include "updater/device/kv_system_drive.h"

#include "updater/app/kv_config_info.h"
#include "updater/app/kv_fw_component.h"
#include "updater/app/kv_progress.h"
#include "updater/app/kv_updater.h"
#include "updater/app/kv_version_info.h"
#include "updater/device/kv_drive_chunks.h"
#include "updater/device/kv_drive_text.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace hvx::updater {

namespace {

constexpr int kNoFile = -69;
constexpr int kCannotLoad = -11;
constexpr int kNoSectorSize = -23;
constexpr int kVerifyFailed = -57;
// These two values select which version record ReadVersion and WriteVersion address; reading and
// writing use the same number.
constexpr std::uint8_t kComponentVersionInfo = 7;
constexpr std::uint8_t kProductVersionInfo = 8;
constexpr int kWriteDriveOperation = 40;

// std::uint64_t may be unsigned long on some platforms, while %llu and %llx need exactly unsigned
// long long in a variable argument list.
unsigned long long ull(std::uint64_t v) { return v; }

}  // namespace

CKvSystemDrive::CKvSystemDrive() : CKvSystemDrive("CKvSystemDrive", kLogicalDriveSystem) {}

CKvSystemDrive::CKvSystemDrive(std::string objectName, std::uint8_t type) : CKvDrive(std::move(objectName), 0, type) {}

CKvSystemDrive::~CKvSystemDrive() = default;

void CKvSystemDrive::Release() { image_.reset(); }

void CKvSystemDrive::BindSystem(CKvScsi* transport, CKvUpdater* updater, const KvAllocationEntry* entry,
                                std::uint16_t romRevision) {
    Bind(transport, updater, entry);
    romRevision_ = romRevision;
}

int CKvSystemDrive::Init(CKvScsi* transport, CKvUpdater* updater, const KvAllocationEntry* entry,
                         std::uint16_t romRevision) {
    // Binding comes first because CreateImage fails with -11 as long as Updater() is null.
    BindSystem(transport, updater, entry, romRevision);
    return CreateImage();
}

int CKvSystemDrive::CreateImage() {
    // The old image goes before anything can fail, so a failed reload never leaves the previous
    // image in use.
    image_.reset();
    if (!Updater())
        return Fail(kCannotLoad);
    image_.reset(new (std::nothrow) CKvFwComponent(Updater(), GetIndex(), language_));
    if (!image_)
        return Fail(kCannotLoad);
    // "No file" keeps its own code so that callers can tell it from a load that failed; other
    // errors become -11 and carry the component's OS error along.
    const int err = image_->GetLastError();
    if (err == kNoFile)
        return Fail(kNoFile);
    // The component reports its load at construction: any error means it
    // holds no usable image.
    if (err)
        return Fail(kCannotLoad, image_->GetLastOsError());
    SetDesiredSizeFromImage();
    return 0;
}

// The minimum stays 0 when there is no configuration, and the image size then decides. With a
// minimum of 4096 bytes, an image of 1000 gives 4096 and one of 5000 gives 5000.
void CKvSystemDrive::SetDesiredSizeFromImage() {
    std::uint64_t minimum = 0;
    if (CKvConfigInfo* config = Updater()->Config())
        config->SizeOf(GetIndex(), minimum);
    const std::uint64_t size = image_->Size();
    SetDesiredSize(size >= minimum ? size : minimum);
}

int CKvSystemDrive::LoadImage() {
    // A component that failed to load stays in image_ with its error, so a non-null pointer alone
    // does not show that the image is usable.
    if (image_ && image_->GetLastError() == 0)
        return 0;
    return CreateImage();
}

int CKvSystemDrive::ReadVersion(std::uint8_t type, CKvVersionInfo& version) {
    CKvGetLogicalDriveInfo info(CurrentEntry().driveNumber, type);
    // The command object also holds the answer, so the version is taken from it only after the
    // send has succeeded.
    if (int err = SendToDrive(info); err)
        return err;
    return Result(info.GetVersion(version));
}

int CKvSystemDrive::WriteVersion(std::uint8_t type, const CKvVersionInfo& version) {
    CKvSetLogicalDriveInfo info(CurrentEntry().driveNumber, type, version.Major(), version.Minor(),
                                version.Revision());
    return SendToDrive(info);
}

int CKvSystemDrive::ReadComponentVersion(CKvVersionInfo& version) {
    return ReadVersion(kComponentVersionInfo, version);
}
int CKvSystemDrive::ReadProductVersion(CKvVersionInfo& version) { return ReadVersion(kProductVersionInfo, version); }
int CKvSystemDrive::WriteComponentVersion(const CKvVersionInfo& version) {
    return WriteVersion(kComponentVersionInfo, version);
}
int CKvSystemDrive::WriteProductVersion(const CKvVersionInfo& version) {
    return WriteVersion(kProductVersionInfo, version);
}

// Without an image this returns 0 and leaves `version` as it was, so 0 does not prove that a
// version was filled in.
int CKvSystemDrive::GetImageComponentVersion(CKvVersionInfo& version) {
    return image_ ? image_->ComponentVersion(version) : 0;
}
int CKvSystemDrive::GetImageProductVersion(CKvVersionInfo& version) {
    return image_ ? image_->ProductVersion(version) : 0;
}

// Dereferences image_ unchecked; callers test it first.
std::string CKvSystemDrive::ImageDescription(const char* verb, const char* preposition) const {
    const KvAllocationEntry& e = CurrentEntry();
    return DriveLogLine(" %s %s %s Logical Drive %d, tag: 0x%02x, type %d. ", verb, image_->FileName().c_str(),
                        preposition, e.driveNumber, e.tag, e.type);
}

int CKvSystemDrive::WriteContent(int* chunks) { return WriteImage(chunks); }

int CKvSystemDrive::WriteImage(int* chunks) {
    if (!image_)
        return Fail(kCannotLoad);
    if (int err = RefuseUnbound())
        return err;
    Log(ImageDescription("Writing", "to"));

    CKvVersionInfo product, component;
    image_->ProductVersion(product);
    image_->ComponentVersion(component);
    std::uint32_t sectorSize = 0;
    // Each step runs only while err is 0, so the first failure is the one reported, and no sector
    // is written unless both version records were accepted.
    int err = WriteProductVersion(product);
    if (!err)
        err = WriteComponentVersion(component);
    if (!err)
        err = ReadSectorSize(sectorSize);
    // Without a sector size there is no way to cut the image into sectors.
    if (!err && sectorSize == 0)
        err = kNoSectorSize;
    if (err) {
        Log("   FAIL");
        return Fail(err);
    }

    // Rounds up so that a partial last sector counts: 1025 bytes in 512-byte sectors give (1025 +
    // 511) / 512 = 3.
    const std::uint64_t total = (image_->Size() + sectorSize - 1) / sectorSize;
    err = WriteChunked(total, sectorSize, kWriteDriveOperation, chunks, 0,
                       [this](std::uint64_t, std::uint64_t at, std::uint8_t* data, std::size_t bytes) {
                           // Asks for the whole chunk even where it runs past the end of the
                           // image, so filling the tail is left to ReadSpan. VerifyImage relies on
                           // getting the same filling.
                           image_->ReadSpan(static_cast<std::size_t>(at), data, bytes);
                       });
    // WriteChunked has already logged the failure and passed it to Fail.
    if (err)
        return err;
    Log(DriveLogLine("  (PASS) Wrote 0x%llx(%llu) sectors.", ull(total), ull(total)));
    return 0;
}

int CKvSystemDrive::WriteChunked(std::uint64_t total, std::uint32_t sectorSize, int operation, int* chunks,
                                 std::uint8_t initial, const ChunkFill& fill) {
    const KvChunks plan(total, sectorSize);
    // The count is handed out before the first write, so the caller has it even when the transfer
    // fails.
    if (chunks)
        *chunks = static_cast<int>(plan.Count());
    if (CKvProgress* progress = Progress())
        progress->ReportDriveOperation(operation, static_cast<int>(plan.Count()), GetIndex());

    // One buffer of full chunk size serves the whole transfer; a shorter last chunk uses only its
    // first `bytes` bytes. If the allocation fails, the loop is skipped and the log shows 0
    // sectors written.
    CKvByteArray buffer(std::size_t{plan.PerChunk()} * sectorSize, initial);
    int err = buffer.GetLastError() ? -1 : 0;
    std::uint64_t written = 0;
    for (std::uint64_t k = 0; !err && k < plan.Count(); ++k) {
        const KvChunk c = plan.At(k);
        const std::size_t bytes = std::size_t{c.count} * sectorSize;
        fill(k, c.first * sectorSize, buffer.GetData(), bytes);
        err = WriteSectors(c.first, c.count, buffer.Bytes().first(bytes));
        if (!err) {
            // Counts completed chunks only; a chunk that fails adds nothing, even if part of it
            // reached the drive.
            written += c.count;
            KeepAlive();
        }
    }
    if (err) {
        Log(DriveLogLine("  (FAIL) Wrote 0x%llx(%llu) of 0x%llx(%llu) sectors.", ull(written), ull(written),
                         ull(total), ull(total)));
        return Fail(err);
    }
    return 0;
}

int CKvSystemDrive::VerifyImage() {
    if (!image_)
        return Fail(kCannotLoad);
    if (int err = RefuseUnbound())
        return err;
    Log(ImageDescription("Verifying", "on"));
    const std::uint32_t sectorSize = SectorSize();
    // The zero test prevents a division by zero; the error itself is set after the plan is built,
    // and it keeps the loop from running.
    const std::uint64_t total = sectorSize ? (image_->Size() + sectorSize - 1) / sectorSize : 0;
    const KvChunks plan(total, sectorSize);

    int err = sectorSize == 0 ? kNoSectorSize : 0;
    CKvByteArray expected(std::size_t{plan.PerChunk()} * sectorSize);
    CKvByteArray actual;
    if (!err && expected.GetLastError())
        err = -1;
    std::uint64_t verified = 0;
    for (std::uint64_t k = 0; !err && k < plan.Count(); ++k) {
        const KvChunk c = plan.At(k);
        const std::size_t bytes = std::size_t{c.count} * sectorSize;
        image_->ReadSpan(static_cast<std::size_t>(c.first * sectorSize), expected.GetData(), bytes);
        // Resizes only when the chunk length changes, as it can at a shorter last chunk.
        if (actual.GetSize() != bytes && actual.SetSize(bytes) != 0) {
            err = -1;
            break;
        }
        // A short answer must not pass for the image: what it leaves
        // unwritten differs from the image in every byte. (Through plain
        // pointers, which the compiler can vectorise; the arrays' own
        // accessors make it reload the buffer at every byte.)
        const std::uint8_t* want = expected.GetData();
        std::uint8_t* got = actual.GetData();
        for (std::size_t i = 0; i < bytes; ++i)
            got[i] = static_cast<std::uint8_t>(~want[i]);
        err = ReadSectors(c.first, c.count, actual);
        // Compares only after a successful read, so a transport error keeps its own code instead
        // of turning into -57.
        if (!err && std::memcmp(expected.GetData(), actual.GetData(), bytes) != 0)
            err = kVerifyFailed;
        if (!err) {
            verified += c.count;
            KeepAlive();
        }
    }
    if (err) {
        Log(DriveLogLine("  (FAIL) Verified 0x%llx(%llu) of 0x%llx(%llu) sectors.", ull(verified), ull(verified),
                         ull(total), ull(total)));
        return Fail(err);
    }
    Log(DriveLogLine("  (PASS) Verified 0x%llx(%llu) sectors.", ull(total), ull(total)));
    return 0;
}

}  // namespace hvx::updater
