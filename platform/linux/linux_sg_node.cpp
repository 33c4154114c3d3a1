/*
 * Finds the sg node that belongs to a disk and opens it. open_sg_node asks sg_name_of for the name
 * listed in sysfs and joins it to the device folder. Both names are checked before they become
 * part of a path, so neither can lead out of its folder.
 */
#include "platform/linux/linux_sg_node.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>

namespace hvx::platform::linux_sysfs {

namespace fs = std::filesystem;

namespace {

// Accepts "sg" with one to ten digits: "sg0" passes, "sg" and "sg1a" do not.
bool is_sg_name(const std::string& name) {
    return name.size() > 2 && name.size() <= 12 && name.compare(0, 2, "sg") == 0 &&
           std::all_of(name.begin() + 2, name.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool is_block_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

std::optional<std::string> sg_name_of(const fs::path& sysfs_root, const std::string& disk) {
    if (!is_block_name(disk))
        return std::nullopt;
    std::error_code ec;
    // The error_code overload does not throw when the folder is absent, as for a disk that is not
    // a SCSI device.
    fs::directory_iterator it(sysfs_root / "block" / disk / "device" / "scsi_generic", ec);
    if (ec)
        return std::nullopt;
    // One SCSI device has one sg node; should a tree list more, the lowest
    // number is the same choice every time.
    std::optional<std::string> found;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const std::string name = it->path().filename().string();
        if (!is_sg_name(name))
            continue;
        // Comparing length first gives number order: "sg9" wins over "sg10", which plain string
        // order would put first.
        if (!found || name.size() < found->size() || (name.size() == found->size() && name < *found))
            found = name;
    }
    return found;
}

int open_sg_node(const fs::path& sysfs_root, const fs::path& dev_root, const std::string& disk,
                 const std::function<int(const char*, int)>& open_node) {
    const std::optional<std::string> name = sg_name_of(sysfs_root, disk);
    if (!name)
        return -1;
    const fs::path node = dev_root / *name;
    // O_NONBLOCK: an sg open never waits for another user of the device.
    const int flags = O_RDWR | O_NONBLOCK | O_CLOEXEC;
    int fd;
    // A signal can interrupt the open, so EINTR is tried again; other failures go back as a
    // negative descriptor.
    do
        fd = open_node ? open_node(node.c_str(), flags) : ::open(node.c_str(), flags);
    while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace hvx::platform::linux_sysfs
