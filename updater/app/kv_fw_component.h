#pragma once
// One firmware file of the drive table: found on disk (files first) or bound
// into the program, its kind recognised from its header and its product and
// component versions read. A file's bytes come from the updater's KvFwFiles,
// so components of one file share one copy.

#include "updater/app/kv_array.h"
#include "updater/app/kv_base.h"
#include "updater/app/kv_fw_files.h"
#include "updater/app/kv_version_info.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace hvx::updater {

class CKvUpdater;

class CKvFwComponent : public CKvBase {
public:
    enum Kind { kKindText = 1, kKindShortHeader = 6, kKindFullHeader = 7 };
    static constexpr std::size_t kHeaderSize = 96;
    static constexpr std::uintmax_t kMaxImageBytes = KvFwFiles::kMaxBytes;

    // Loads at once. A name that is not a plain file (a folder, a device, a
    // FIFO) or a file larger than kMaxImageBytes counts as no file.
    // GetLastError(): 0, -11 (neither file nor resource), -12
    // (content that cannot be read, or a binary header cut short), -69 (the
    // entry has no file name), or the drive table's error for the index.
    CKvFwComponent(CKvUpdater* updater, std::uint8_t driveIndex, std::uint16_t language);

    int ProductVersion(CKvVersionInfo& out) const;
    int ComponentVersion(CKvVersionInfo& out) const;
    bool FromResource() const { return fromResource_; }
    bool FromFile() const { return fromFile_; }
    std::span<const std::uint8_t> Bytes() const {
        return content_ ? content_->Bytes() : std::span<const std::uint8_t>{};
    }
    std::size_t Size() const { return Bytes().size(); }
    int Kind() const { return kind_; }
    int State() const { return state_; }
    const std::string& FileName() const { return fileName_; }
    std::uint8_t DriveIndex() const { return driveIndex_; }

    // Copies `length` bytes from `offset`; bytes past the end read as 0xFF.
    void ReadSpan(std::size_t offset, std::uint8_t* out, std::size_t length) const;

    // A full-header image (other than the updater's) gives the
    // configuration its header flags; loading does it, and an image loaded
    // once and used again does it again through this.
    void ApplyHeaderFlags() const;

    // The kind a header shows (bytes beyond `size` count as zero).
    static int RecogniseKind(const std::uint8_t* header, std::size_t size);

private:
    int Load();
    int ParseBinaryVersions(std::span<const std::uint8_t> content);
    void ParseTextVersions(std::span<const std::uint8_t> content, char lineEnd);

    CKvUpdater* updater_;
    std::uint8_t driveIndex_;
    std::shared_ptr<const KvFwBytes> content_;
    CKvVersionInfo productVersion_;
    CKvVersionInfo componentVersion_;
    int state_ = 3;
    std::array<std::uint8_t, kHeaderSize> header_{};
    int kind_ = kKindText;
    bool fromFile_ = false;
    std::string fileName_;
    std::uint16_t language_;
    bool loaded_ = false;
    bool fromResource_ = false;
};

}  // namespace hvx::updater
