#pragma once
// The logical-drive view: drives addressed by letter, each with a drive type,
// a root folder when mounted, and a raw volume for pass-through and geometry.

#include "platform/scsi_command.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace hvx::platform {

enum class DriveType : std::uint32_t {
    Unknown = 0,
    NoRootDir = 1,
    Removable = 2,
    Fixed = 3,
    Remote = 4,
    CdRom = 5,
    RamDisk = 6,
};

struct DiskGeometry {
    std::int64_t cylinders = 0;
    std::uint32_t media_type = 0;
    std::uint32_t tracks_per_cylinder = 0;
    std::uint32_t sectors_per_track = 0;
    std::uint32_t bytes_per_sector = 0;
};

class Volume {
public:
    virtual ~Volume() = default;
    virtual ScsiResult pass_through(ScsiCommand& command) = 0;
    // Fails when no medium is present.
    virtual std::optional<DiskGeometry> geometry() = 0;
    // 0 when commands that change the device can go through this volume;
    // otherwise the errno-style reason it could only be opened for reading (no
    // permission to write the device node, a write-protected medium). Such
    // commands then fail before they reach the device, and the caller must
    // say so rather than take the write for done.
    virtual int write_refusal() const { return 0; }
};

class DriveView {
public:
    virtual ~DriveView() = default;
    virtual DriveType drive_type(char letter) = 0;
    // The folder a drive letter's root maps to; empty when nothing is mounted.
    virtual std::optional<std::filesystem::path> root_folder(char letter) = 0;
    // Null when the volume cannot be opened.
    virtual std::unique_ptr<Volume> open_volume(char letter) = 0;
    // Letters that currently have a drive, in order.
    virtual std::vector<char> letters() = 0;
};

}  // namespace hvx::platform
