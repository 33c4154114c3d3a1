// The HDS files saved and restored on the Linux backend. The player's data
// volume is the Linux raw disk over a regular file standing in for the
// block device (the simulated player's media image, whose first drive is
// the data drive), listed as mounted in the backend's mount table, as an
// automounter leaves it; vendor commands go to the simulated player.
// LockDrives has to dismount it to lock it, and the files then go through
// the FAT volume itself.

#include "platform/linux/linux_raw_disk.h"
#include "updater/device/tests/linux_volume_of_player.h"
#include "updater/device/tests/sdisk_image_tools.h"
#include "updater/device/tests/usb_msc_rig.h"

#include <gtest/gtest.h>

#include <fstream>

namespace hvx::updater::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kDataBytes = 32ull << 20;

class LinuxVolumes : public platform::RawDiskProvider {
public:
    LinuxVolumes(sim::SimFolder& bus, fs::path image, fs::path mounts)
        : bus_(bus), image_(std::move(image)), mounts_(std::move(mounts)) {}
    std::unique_ptr<platform::RawDisk> open_volume(char letter, int& os_error) override {
        for (const auto& d : bus_.plugged()) {
            if (d.letter != letter)
                continue;
            platform::LinuxDiskNodes nodes{image_, image_, "", {image_}, true};
            platform::LinuxSystemPaths paths;
            paths.mount_table = mounts_;
            auto file = platform::open_linux_raw_disk(nodes, paths, os_error);
            if (!file)
                return nullptr;
            // Unmounting is what the kernel would do: the volume's line
            // leaves the mount table.
            return std::make_unique<LinuxVolumeOfPlayer>(std::move(file), bus_.open_device(d), [this] {
                std::ofstream(mounts_, std::ios::trunc).flush();
                return 0;
            });
        }
        os_error = ENOENT;
        return nullptr;
    }
    std::unique_ptr<platform::RawDisk> open_physical(int, int& os_error) override {
        os_error = ENOENT;
        return nullptr;
    }

private:
    sim::SimFolder& bus_;
    fs::path image_;
    fs::path mounts_;
};

class LinuxHds : public MscRig, public ::testing::Test {
protected:
    void SetUp() override {
        Make(DataDriveFirst(kDataBytes));
        WriteBytes("firmware.sb", FirmwareBytes(1000));
        image = bus.media_image("p");
        mounts = dir.path() / "mounts";
        FormatDataVolume();
        // Mounted, as an automounter leaves a plugged-in player.
        std::ofstream(mounts) << image.string() << " /media/hvx-player vfat rw 0 0\n";
        linuxDisks = std::make_unique<LinuxVolumes>(bus, image, mounts);
        options = Options();
        options.makeTransport = [this](CKvUpdater* u) -> std::unique_ptr<CKvScsi> {
            auto t = std::make_unique<CKvScsi_Nt>(u, drives.get(), linuxDisks.get());
            t->SetRetryPause(std::chrono::milliseconds(0));
            return t;
        };
    }
    // A fresh FAT16 volume over the data drive, as mkfs.fat makes it.
    void FormatDataVolume() {
        const fs::path volume = dir.path() / "volume.img";
        fs::remove(volume);
        RunChecked("mkfs.fat", "-C -F 16 -n PLAYER " + ShellQuote(volume.string()) + " " + std::to_string(kDataBytes / 1024));
        RunChecked("dd", "if=" + ShellQuote(volume.string()) + " of=" + ShellQuote(image.string()) +
                      " conv=notrunc status=none");
    }
    std::string Mtype(const std::string& path) {
        return RunChecked("mtype", "-i " + ShellQuote(image.string()) + " " + ShellQuote(path));
    }
    std::string Volume() {  // the data volume alone, for fsck.fat
        const fs::path volume = dir.path() / "check.img";
        RunChecked("dd", "if=" + ShellQuote(image.string()) + " of=" + ShellQuote(volume.string()) + " bs=1M count=" +
                      std::to_string(kDataBytes >> 20) + " status=none");
        return volume.string();
    }

    fs::path image;
    fs::path mounts;
    std::unique_ptr<LinuxVolumes> linuxDisks;
    KvMscOptions options;
};

TEST_F(LinuxHds, SavedAndRestoredThroughTheVolume) {
    const std::string a = "first store", b(70000, 'b'), keep = "not an HDS file";
    WriteBytes("a.hds", Bytes(a.begin(), a.end()));
    WriteBytes("Player Settings.hds", Bytes(b.begin(), b.end()));
    WriteBytes("keep.txt", Bytes(keep.begin(), keep.end()));
    RunChecked("mcopy", "-i " + ShellQuote(image.string()) + " a.hds 'Player Settings.hds' keep.txt ::/");
    fs::remove("a.hds");
    fs::remove("Player Settings.hds");

    CKvUsbMscDev dev(updater.get(), options);
    ASSERT_EQ(dev.Open(1), 0);
    // The automounted volume is dismounted so that it can be locked.
    ASSERT_EQ(dev.LockDrives(), 0);
    EXPECT_EQ(FileText(mounts), "");

    ASSERT_EQ(dev.SaveHds(), 0);
    EXPECT_EQ(FileText("HDS/a.hds"), a);
    EXPECT_EQ(FileText("HDS/Player Settings.hds"), b);
    EXPECT_FALSE(fs::exists("HDS/keep.txt"));

    // The update formats the volume; the files come back onto it.
    FormatDataVolume();
    ASSERT_EQ(dev.RestoreHds(), 0);
    EXPECT_FALSE(fs::exists("HDS"));
    EXPECT_EQ(Mtype("::/a.hds"), a);
    EXPECT_EQ(Mtype("::/Player Settings.hds"), b);
    ToolResult fsck = FsckFat(Volume());
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
}

TEST_F(LinuxHds, FilesStayOnThePcWhenTheVolumeHasNoFileSystem) {
    CKvUsbMscDev dev(updater.get(), options);
    ASSERT_EQ(dev.Open(1), 0);
    ASSERT_EQ(dev.LockDrives(), 0);
    fs::create_directories("HDS");
    WriteBytes("HDS/c.hds", {7});
    RunChecked("dd", "if=/dev/zero of=" + ShellQuote(image.string()) + " bs=512 count=1 conv=notrunc status=none");
    EXPECT_EQ(dev.RestoreHds(), -39);
    EXPECT_TRUE(fs::exists("HDS/c.hds"));
    EXPECT_EQ(dev.SaveHds(), -39);
}

}  // namespace
}  // namespace hvx::updater::testing
