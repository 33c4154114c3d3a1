/*
 * Traces a disk from its block name to the ids of the USB device above it, reads the text of those
 * ids, and picks the device nodes that stand for a volume or for a whole disk. The sysfs tests
 * build a small tree under /tmp, with folders and a "device" link, and hand its root to the
 * lookup. The node tests give BlockDevice values straight to volume_nodes and physical_nodes. The
 * last test puts a provider on top, whose letter lookup is a lambda and whose nodes are plain
 * files in a scratch folder.
 */
#include "platform/linux/linux_raw_disk.h"
#include "platform/linux/linux_usb_parent.h"
#include "platform/partition_table.h"

#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace hvx::platform;
namespace fs = std::filesystem;

namespace {

class SysfsTree : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array,
        // not a pointer to a literal.
        char pattern[] = "/tmp/raw-disk-sysfs-XXXXXX";
        root_ = mkdtemp(pattern);
    }
    void TearDown() override {
        // With an error_code remove_all reports failure through it instead of throwing out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void Write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // A disk whose "device" link points into the devices tree, as sysfs does.
    void Disk(const std::string& name, const fs::path& device) {
        fs::create_directories(root_ / "block" / name);
        fs::create_directories(root_ / device);
        // A relative link target is resolved from the folder that holds the link, so it is
        // computed from block/<name>, not from the root.
        fs::create_directory_symlink(fs::relative(root_ / device, root_ / "block" / name), root_ / "block" / name / "device");
    }
    fs::path root_;
};

TEST_F(SysfsTree, UsbIdsComeFromTheNearestUsbAncestor) {
    const fs::path usb = "devices/pci0000:00/0000:00:14.0/usb1/1-2";
    Write(root_ / usb / "idVendor", "2a7b\n");
    Write(root_ / usb / "idProduct", "a010\n");
    // The hub above has ids too; the nearest one counts.
    Write(root_ / "devices/pci0000:00/0000:00:14.0/usb1/idVendor", "1d6b\n");
    Write(root_ / "devices/pci0000:00/0000:00:14.0/usb1/idProduct", "0002\n");
    // The ids sit four levels above the linked folder: the walk passes 6:0:0:0, target6:0:0, host6
    // and 1-2:1.0, none of which has id files, and stops at 1-2.
    Disk("sdb", usb / "1-2:1.0/host6/target6:0:0/6:0:0:0");
    Disk("sda", "devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0");
    Disk("sdc", "devices/pci0000:00/usb2/2-1/2-1:1.0/host7/target7:0:0/7:0:0:0");
    Write(root_ / "devices/pci0000:00/usb2/2-1/idVendor", "zz\n");
    Write(root_ / "devices/pci0000:00/usb2/2-1/idProduct", "0001\n");

    EXPECT_EQ(linux_sysfs::usb_identity_of(root_, "sdb"), (UsbIdentity{0x2A7B, 0xA010}));
    EXPECT_FALSE(linux_sysfs::usb_identity_of(root_, "sda"));  // not on USB
    EXPECT_FALSE(linux_sysfs::usb_identity_of(root_, "sdc"));  // unreadable id
    EXPECT_FALSE(linux_sysfs::usb_identity_of(root_, "sdz"));  // no such disk
}

// One to four hexadecimal digits are accepted, in either case, with an optional 0x in front and a
// newline behind. Five digits would not fit 16 bits, and a bare 0x has no digits left.
TEST(UsbIdText, HexadecimalForms) {
    const std::pair<const char*, std::optional<std::uint16_t>> cases[] = {
        {"2a7b\n", 0x2A7B}, {"A010", 0xA010}, {"0x8000", 0x8000}, {"1", 1},
        {"", std::nullopt}, {"12345", std::nullopt}, {"g1", std::nullopt}, {"0x", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(linux_sysfs::parse_usb_id(text), value) << text;
}

TEST(DiskNodes, VolumeIsTheFirstPartitionOrTheWholeDisk) {
    linux_sysfs::BlockDevice partitioned{"sdb", true, 1 << 30, {"sdb1", "sdb2"}, {}, {}};
    auto volume = volume_nodes(partitioned, "/dev");
    EXPECT_EQ(volume.io_node, "/dev/sdb1");
    EXPECT_EQ(volume.disk_node, "/dev/sdb");
    EXPECT_EQ(volume.mount_nodes, (std::vector<fs::path>{"/dev/sdb1"}));
    auto physical = physical_nodes(partitioned, "/dev");
    EXPECT_EQ(physical.io_node, "/dev/sdb");
    // The physical view lists the disk and its partitions as mount nodes, while the volume view
    // above lists only the partition it uses.
    EXPECT_EQ(physical.mount_nodes, (std::vector<fs::path>{"/dev/sdb", "/dev/sdb1", "/dev/sdb2"}));

    linux_sysfs::BlockDevice bare{"sdc", true, 1 << 30, {}, {}, {}};
    EXPECT_EQ(volume_nodes(bare, "/dev").io_node, "/dev/sdc");
}

// The disk behind a letter is the whole disk of that letter's device, not
// a disk found by number; a letter with no device behind it gives none.
TEST(DiskNodes, DiskOfAVolumeIsItsOwnWholeDisk) {
    char pattern[] = "/tmp/raw-disk-dev-XXXXXX";
    const fs::path dev = mkdtemp(pattern);
    for (const char* node : {"sdb", "sdb1", "sdc", "sdc1"})
        std::ofstream(dev / node) << node;
    LinuxSystemPaths paths;
    paths.dev = dev;
    paths.mount_table = dev / "mounts";
    // Creates an empty mount table, so the provider finds no mounts and does not depend on those
    // of the host.
    std::ofstream(paths.mount_table).flush();
    // The letters run against the order of the names: D is sdc and E is sdb. Counting disks from
    // the first letter would therefore give the wrong one.
    LinuxRawDiskProvider disks(paths, [](char letter) -> std::optional<linux_sysfs::BlockDevice> {
        if (letter == 'D')
            return linux_sysfs::BlockDevice{"sdc", true, 1 << 30, {"sdc1"}, {}, {}};
        if (letter == 'E')
            return linux_sysfs::BlockDevice{"sdb", true, 1 << 30, {"sdb1"}, {}, {}};
        return std::nullopt;
    });
    struct Case {
        char letter;
        const char* volume;
        const char* disk;
    } cases[] = {{'D', "sdc1", "sdc"}, {'E', "sdb1", "sdb"}};
    for (const Case& c : cases) {
        int error = 0;
        auto volume = disks.open_volume(c.letter, error);
        ASSERT_TRUE(volume) << c.letter;
        EXPECT_EQ(volume->name(), (dev / c.volume).string());
        auto disk = disks.open_disk_of_volume(c.letter, error);
        ASSERT_TRUE(disk) << c.letter;
        EXPECT_EQ(disk->name(), (dev / c.disk).string());
    }
    int error = 0;
    // The lookup gives nullopt for F, which comes back as a null disk with ENOENT in the error
    // argument.
    EXPECT_FALSE(disks.open_disk_of_volume('F', error));
    EXPECT_EQ(error, ENOENT);
    fs::remove_all(dev);
}

}  // namespace
