// The player's SCSI generic node, found through sysfs from its block device,
// and the volume and raw disk sending their commands through it.

#include "platform/linux/linux_drive_view.h"
#include "platform/linux/linux_raw_disk.h"
#include "platform/linux/linux_sg_node.h"

#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace hvx::platform {
namespace {

namespace fs = std::filesystem;

// A sysfs tree and /dev in a scratch folder: disks with what their
// device/scsi_generic folder lists.
class SgNodeTree : public ::testing::Test {
protected:
    void disk(const std::string& name, const std::vector<std::string>& generic) {
        const fs::path block = folder.path() / "sys" / "block" / name;
        fs::create_directories(block / "device");
        std::ofstream(block / "removable") << "1\n";
        std::ofstream(block / "size") << "131072\n";
        if (!generic.empty())
            fs::create_directories(block / "device" / "scsi_generic");
        for (const std::string& entry : generic)
            fs::create_directories(block / "device" / "scsi_generic" / entry);
        fs::create_directories(folder.path() / "dev");
        std::ofstream(folder.path() / "dev" / name) << "disk";
    }
    fs::path sys() const { return folder.path() / "sys"; }
    fs::path dev() const { return folder.path() / "dev"; }
    testing::temp_folder folder;
};

TEST_F(SgNodeTree, NameFromTheDisksScsiDevice) {
    struct Case {
        const char* disk;
        std::vector<std::string> generic;  // entries of device/scsi_generic (none: no folder)
        const char* asked;
        std::optional<std::string> found;
    };
    const Case cases[] = {
        {"sdb", {"sg2"}, "sdb", "sg2"},
        {"sdc", {}, "sdc", std::nullopt},                      // no sg driver bound
        {"sdd", {"sg10", "sg9"}, "sdd", "sg9"},                // the same choice every time
        {"sde", {"sgx", "sg", "bsg3", "sg4a"}, "sde", std::nullopt},
        {"sdf", {"sg5"}, "sdx", std::nullopt},                 // another disk
        {"sdg", {"sg6"}, "../block/sdg", std::nullopt},        // never a path
        {"sdh", {"sg7"}, "", std::nullopt},
        {"sdi", {"sg8"}, "..", std::nullopt},
    };
    for (const Case& c : cases) {
        disk(c.disk, c.generic);
        EXPECT_EQ(linux_sysfs::sg_name_of(sys(), c.asked), c.found) << c.disk << " asked as '" << c.asked << "'";
    }
    EXPECT_EQ(linux_sysfs::sg_name_of(folder.path() / "nowhere", "sdb"), std::nullopt);
}

// The node is opened for reading and writing, or not at all: read-only, the
// kernel would filter the vendor commands again.
TEST_F(SgNodeTree, OpenedReadWriteOrNotAtAll) {
    disk("sdb", {"sg2"});
    std::ofstream(dev() / "sg2") << "node";
    std::vector<std::pair<std::string, int>> opened;
    auto record = [&](const char* path, int flags) {
        opened.emplace_back(path, flags);
        return ::open(path, flags);
    };
    int fd = linux_sysfs::open_sg_node(sys(), dev(), "sdb", record);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, (dev() / "sg2").string());
    EXPECT_EQ(opened[0].second & O_ACCMODE, O_RDWR);

    auto refuse = [](const char*, int) {
        errno = EACCES;
        return -1;
    };
    EXPECT_EQ(linux_sysfs::open_sg_node(sys(), dev(), "sdb", refuse), -1) << "no rule gave this user the node";
    fs::remove(dev() / "sg2");
    EXPECT_EQ(linux_sysfs::open_sg_node(sys(), dev(), "sdb"), -1) << "sysfs names a node /dev does not have";
    EXPECT_EQ(linux_sysfs::open_sg_node(sys(), dev(), "sdc"), -1);
}

// The drive view's volume and the raw disk of a letter open the disk's sg
// node for their commands; a disk without one keeps the block node.
TEST_F(SgNodeTree, VolumeAndRawDiskOpenTheSgNode) {
    disk("sdb", {"sg3"});
    std::ofstream(dev() / "sg3") << "node";
    disk("sdc", {});
    std::vector<std::string> opened;
    LinuxSystemPaths paths{sys(), dev(), folder.path() / "mounts", [&](const char* path, int flags) {
                               opened.push_back(path);
                               return ::open(path, flags);
                           }};
    LinuxDriveView view(paths);
    ASSERT_NE(view.open_volume('D'), nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{(dev() / "sg3").string()}));

    opened.clear();
    ASSERT_NE(view.open_volume('E'), nullptr) << "sdc";
    EXPECT_TRUE(opened.empty()) << "no sg node listed for sdc";

    opened.clear();
    LinuxRawDiskProvider disks(paths, [&](char letter) { return view.device_at(letter); });
    int os_error = 0;
    ASSERT_NE(disks.open_disk_of_volume('D', os_error), nullptr) << os_error;
    EXPECT_EQ(opened, (std::vector<std::string>{(dev() / "sg3").string()}));
}

}  // namespace
}  // namespace hvx::platform
