#pragma once
// Drives on Linux: the hardware block devices sysfs lists, under drive letters
// from D (see DriveLetterMap), with the mount table giving each letter's root
// folder and the device node giving its raw volume. Every query looks at the
// system afresh, so letters follow devices as they come and go.

#include "platform/drive_view.h"
#include "platform/linux/linux_drive_letters.h"
#include "platform/linux/linux_mount_table.h"
#include "platform/linux/linux_sysfs.h"

#include <filesystem>
#include <functional>
#include <mutex>

namespace hvx::platform {

// Where the backend looks; tests point these at fixture trees and files.
struct LinuxSystemPaths {
    std::filesystem::path sysfs = "/sys";
    std::filesystem::path dev = "/dev";
    std::filesystem::path mount_table = "/proc/self/mounts";
    // Opens a device node (open(2)'s contract); tests make it fail.
    std::function<int(const char* path, int flags)> open_node;
};

// Where `device` is mounted: the whole disk's node first, then its partitions
// in partition order; the first entry of the table naming one of them wins.
// A source that is a link (/dev/disk/by-label/...) counts for the node it
// resolves to.
std::optional<std::filesystem::path> mount_point_of(const linux_sysfs::BlockDevice& device,
                                                    const std::vector<linux_mounts::MountEntry>& table,
                                                    const std::filesystem::path& dev_root);

class LinuxDriveView : public DriveView {
public:
    explicit LinuxDriveView(LinuxSystemPaths paths = {});

    DriveType drive_type(char letter) override;
    std::optional<std::filesystem::path> root_folder(char letter) override;
    std::unique_ptr<Volume> open_volume(char letter) override;
    std::vector<char> letters() override;

    // The recorders (INQUIRY vendor "HVX" in sysfs) whose device node this
    // user may not open, each as a sentence naming the node and what to do.
    // Such a recorder is no drive of the view (it cannot be asked who it is).
    std::vector<std::string> access_problems();

    // The device a letter stands for right now.
    std::optional<linux_sysfs::BlockDevice> device_at(char letter);

private:
    // Rescans sysfs and updates the letters; the caller holds mutex_.
    std::vector<linux_sysfs::BlockDevice> refresh_locked();

    LinuxSystemPaths paths_;
    std::mutex mutex_;
    DriveLetterMap letters_;
};

}  // namespace hvx::platform
