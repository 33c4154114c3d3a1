// The Linux raw-disk backend on a real kernel block device. The simulated
// player's data drive (the first bytes of its media image) is attached as a
// loop device with partition scanning, so the kernel reads the partition
// table the formatter writes and makes the partition's node; vendor
// commands go to the simulated player. The format must leave a partition
// the kernel shows and fsck.fat accepts, and the HDS files must go out and
// come back through that partition. Where the system refuses a loop device
// (not root, no losetup, no loop driver, under wine) the test is skipped
// with the reason.

#include "platform/linux/linux_raw_disk.h"
#include "updater/device/tests/linux_volume_of_player.h"
#include "updater/device/tests/sdisk_image_tools.h"
#include "updater/device/tests/usb_msc_rig.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>

namespace hvx::updater::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kDataBytes = 32ull << 20;

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// A loop device over the first bytes of a file, detached when this object
// goes, and by the kernel when the process ends first (it is marked to be
// cleared at its last close, and this object holds it open until then).
class LoopDevice {
public:
    // Empty, with the reason in `why`, when the system refuses one.
    static std::unique_ptr<LoopDevice> Attach(const fs::path& file, std::uint64_t bytes, std::string& why) {
        if (::geteuid() != 0) {
            why = "attaching a loop device needs root";
            return nullptr;
        }
        const std::string losetup = FindTool("losetup");
        if (losetup.empty()) {
            why = "no losetup (util-linux)";
            return nullptr;
        }
        ToolResult r = RunTool(ShellQuote(losetup) + " -fP --show --sizelimit " + std::to_string(bytes) + " " +
                               ShellQuote(file.string()));
        if (r.exitCode != 0 || Trimmed(r.output).rfind("/dev/loop", 0) != 0) {
            why = "losetup refused: " + Trimmed(r.output);
            return nullptr;
        }
        return std::unique_ptr<LoopDevice>(new LoopDevice(losetup, Trimmed(r.output)));
    }
    ~LoopDevice() {
        if (holder_ >= 0)
            ::close(holder_);
        RunTool(ShellQuote(losetup_) + " -d " + ShellQuote(node_) + " 2>/dev/null");
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    const std::string& Node() const { return node_; }  // /dev/loopN
    std::string Name() const { return fs::path(node_).filename().string(); }
    std::string PartitionNode() const { return node_ + "p1"; }
    // The kernel's view: the device with the partitions it found.
    platform::linux_sysfs::BlockDevice Device() const {
        platform::linux_sysfs::BlockDevice d;
        d.name = Name();
        d.removable = true;
        d.size_bytes = kDataBytes;
        if (fs::exists(fs::path("/sys/block") / d.name / (d.name + "p1")))
            d.partitions = {d.name + "p1"};
        return d;
    }
    // Start and length of partition 1 in 512-byte units, as the kernel has it.
    std::pair<std::uint64_t, std::uint64_t> PartitionExtent() const {
        const fs::path p = fs::path("/sys/block") / Name() / (Name() + "p1");
        std::uint64_t start = 0, size = 0;
        std::ifstream(p / "start") >> start;
        std::ifstream(p / "size") >> size;
        return {start, size};
    }

private:
    LoopDevice(std::string losetup, std::string node) : losetup_(std::move(losetup)), node_(std::move(node)) {
        holder_ = ::open(node_.c_str(), O_RDONLY | O_CLOEXEC);
        loop_info64 info{};
        if (holder_ >= 0 && ::ioctl(holder_, LOOP_GET_STATUS64, &info) == 0) {
            info.lo_flags |= LO_FLAGS_AUTOCLEAR;
            ::ioctl(holder_, LOOP_SET_STATUS64, &info);
        }
    }
    std::string losetup_;
    std::string node_;
    int holder_ = -1;
};

// The player's letter opens the loop device: its first partition as the
// volume once the kernel has one, the whole device as the disk.
class LoopVolumes : public platform::RawDiskProvider {
public:
    LoopVolumes(sim::SimFolder& bus, const LoopDevice& loop, fs::path mounts) : bus_(bus), loop_(loop) {
        paths_.mount_table = std::move(mounts);
    }
    std::unique_ptr<platform::RawDisk> open_volume(char letter, int& os_error) override {
        return Open(letter, false, os_error);
    }
    std::unique_ptr<platform::RawDisk> open_disk_of_volume(char letter, int& os_error) override {
        return Open(letter, true, os_error);
    }
    std::unique_ptr<platform::RawDisk> open_physical(int, int& os_error) override {
        os_error = ENOENT;
        return nullptr;
    }

private:
    std::unique_ptr<platform::RawDisk> Open(char letter, bool wholeDisk, int& os_error) {
        for (const auto& d : bus_.plugged()) {
            if (d.letter != letter)
                continue;
            const auto device = loop_.Device();
            auto nodes = wholeDisk ? platform::physical_nodes(device, "/dev") : platform::volume_nodes(device, "/dev");
            auto disk = platform::open_linux_raw_disk(nodes, paths_, os_error);
            if (!disk)
                return nullptr;
            return std::make_unique<LinuxVolumeOfPlayer>(std::move(disk), bus_.open_device(d));
        }
        os_error = ENOENT;
        return nullptr;
    }
    sim::SimFolder& bus_;
    const LoopDevice& loop_;
    platform::LinuxSystemPaths paths_;
};

class LoopDevicePlayer : public MscRig, public ::testing::Test {
protected:
    void SetUp() override {
        // The data drive first, so that the loop device over the media
        // image's first bytes is exactly the data drive.
        Make(DataDriveFirst(kDataBytes));
        WriteBytes("firmware.sb", FirmwareBytes(1000));
        std::string why;
        loop = LoopDevice::Attach(bus.media_image("p"), kDataBytes, why);
        if (!loop)
            GTEST_SKIP() << why;
        // Nothing is mounted from it.
        const fs::path mounts = dir.path() / "mounts";
        std::ofstream(mounts).flush();
        loopDisks = std::make_unique<LoopVolumes>(bus, *loop, mounts);
        options = Options();
        options.makeTransport = [this](CKvUpdater* u) -> std::unique_ptr<CKvScsi> {
            auto t = std::make_unique<CKvScsi_Nt>(u, drives.get(), loopDisks.get());
            t->SetRetryPause(std::chrono::milliseconds(0));
            return t;
        };
    }
    // A file of the volume as mtools reads it from the partition's node.
    std::string FromVolume(const std::string& path) {
        const fs::path copy = dir.path() / "from-volume";
        fs::remove(copy);
        RunChecked("mcopy", "-n -i " + ShellQuote(loop->PartitionNode()) + " " + ShellQuote(path) + " " +
                                ShellQuote(copy.string()));
        return FileText(copy);
    }
    // The partition as the kernel shows it matches the table on the disk,
    // and fsck.fat, reading the partition's node, finds nothing to mend.
    void ExpectKernelSeesTheVolume(const char* when) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(fs::exists(loop->PartitionNode())) << "the kernel made no partition node";
        Bytes mbr = DriveBytes(0, 0, 512);
        auto le32 = [&](std::size_t at) {
            return std::uint64_t(mbr[at]) | std::uint64_t(mbr[at + 1]) << 8 | std::uint64_t(mbr[at + 2]) << 16 |
                   std::uint64_t(mbr[at + 3]) << 24;
        };
        const auto [start, size] = loop->PartitionExtent();
        EXPECT_EQ(start, le32(446 + 8));
        EXPECT_EQ(size, le32(446 + 12));
        EXPECT_GT(size, 0u);
        ToolResult fsck = FsckFat(loop->PartitionNode());
        EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
    }

    // Closed before the loop device goes.
    std::unique_ptr<LoopDevice> loop;
    std::unique_ptr<LoopVolumes> loopDisks;
    KvMscOptions options;
};

TEST_F(LoopDevicePlayer, FormatSeenByTheKernelAndHdsFilesKeptThroughIt) {
    const std::string a = "first store", b(70000, 'b');
    {
        CKvUsbMscDev dev(updater.get(), options);
        ASSERT_EQ(dev.Open(1), 0);
        ASSERT_EQ(dev.LockDrives(), 0);
        ASSERT_EQ(dev.FormatVolume(0), 0);
        ASSERT_EQ(dev.UnlockDrives(), 0);
    }
    ExpectKernelSeesTheVolume("first format");

    WriteBytes("a.hds", Bytes(a.begin(), a.end()));
    WriteBytes("Player Settings.hds", Bytes(b.begin(), b.end()));
    RunChecked("mcopy", "-i " + ShellQuote(loop->PartitionNode()) + " a.hds 'Player Settings.hds' ::/");
    fs::remove("a.hds");
    fs::remove("Player Settings.hds");

    // Saved, the volume formatted again while the kernel holds the
    // partition, and the files put back.
    CKvUsbMscDev dev(updater.get(), options);
    ASSERT_EQ(dev.Open(1), 0);
    ASSERT_EQ(dev.LockDrives(), 0);
    ASSERT_EQ(dev.SaveHds(), 0);
    EXPECT_EQ(FileText("HDS/a.hds"), a);
    EXPECT_EQ(FileText("HDS/Player Settings.hds"), b);
    ASSERT_EQ(dev.FormatVolume(0), 0);
    ASSERT_EQ(dev.RestoreHds(), 0);
    EXPECT_FALSE(fs::exists("HDS"));
    ExpectKernelSeesTheVolume("second format and restore");
    EXPECT_EQ(FromVolume("::/a.hds"), a);
    EXPECT_TRUE(FromVolume("::/Player Settings.hds") == b) << "the 70000-byte file came back changed";
}

}  // namespace
}  // namespace hvx::updater::testing
