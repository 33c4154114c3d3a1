#pragma once
// A raw whole-disk block device node as a Volume: SCSI commands go through
// SG_IO, and the card test asks the block layer whether a medium is present
// and how large it is.

#include "platform/drive_view.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace hvx::platform {

// The CHS-style geometry a Windows disk driver reports for a medium of
// `size_bytes`: 255 heads, 63 sectors per track. Empty when the size is 0
// (no medium). A sector size of 0 counts as 512.
std::optional<DiskGeometry> geometry_from_size(std::uint64_t size_bytes, std::uint32_t sector_bytes,
                                               bool removable);

class LinuxVolume : public Volume {
public:
    // Opens `node` for reading and writing. When writing is refused it opens it
    // for reading only, so the device can still be recognised and read, and
    // write_refusal() says why; write commands then fail at once. O_NONBLOCK
    // lets a reader without a card open, so the device still answers INQUIRY.
    // Null when neither works. `sg_fd`, the disk's SCSI generic node opened
    // for reading and writing (or -1), carries the SCSI commands when given:
    // the kernel passes vendor commands there without CAP_SYS_RAWIO. The
    // volume owns it from here on.
    static std::unique_ptr<LinuxVolume> open(const std::filesystem::path& node, bool removable, int sg_fd = -1);
    ~LinuxVolume() override;

    ScsiResult pass_through(ScsiCommand& command) override;
    // Opens the node again without O_NONBLOCK so the kernel checks the medium:
    // ENOMEDIUM or a size of 0 means no card.
    std::optional<DiskGeometry> geometry() override;
    int write_refusal() const override { return write_error_; }

private:
    LinuxVolume(std::filesystem::path node, int fd, int write_error, bool removable, int sg_fd);

    std::filesystem::path node_;
    int fd_;
    int sg_fd_;  // -1 when the commands go through the block node
    int write_error_;  // errno of the refused read-write open, 0 when writable
    bool removable_;
};

}  // namespace hvx::platform
