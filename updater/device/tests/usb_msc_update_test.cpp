// One whole update of a virtual player through the mass-storage device and
// the real transport: open, erase and allocate from the delivered drive
// table, write and verify three firmware images, write the hidden drives,
// format the data drive; the data volume then passes fsck.fat and mdir.
// Also the HDS files kept on the PC across the re-allocation.

#include "updater/device/tests/sdisk_image_tools.h"
#include "updater/device/tests/usb_msc_rig.h"

#include <algorithm>

using namespace hvx;
using namespace hvx::updater;
using namespace hvx::updater::testing;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kImageBytes = 300000;  // 586 sectors, the last one partly

// The partition of the data drive `number` copied into `file` (sparse).
void ExportVolume(MscRig& rig, std::uint8_t number, const fs::path& file) {
    const sim::PlayerState s = rig.State();
    const sim::PlayerDrive& drive = s.drives.at(number);
    const std::vector<std::uint8_t> mbr = rig.DriveBytes(number, 0, 512);
    const std::uint64_t start = (mbr[454] | mbr[455] << 8 | mbr[456] << 16 | std::uint64_t(mbr[457]) << 24) * 512;
    ASSERT_GT(start, 0u);
    std::ofstream out(file, std::ios::binary);
    const std::size_t block = 1 << 20;
    for (std::uint64_t at = start; at < drive.bytes; at += block) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block, drive.bytes - at));
        const std::vector<std::uint8_t> bytes = rig.DriveBytes(number, at, n);
        if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }) && at + n < drive.bytes) {
            out.seekp(static_cast<std::streamoff>(at + n - start));
            continue;
        }
        out.seekp(static_cast<std::streamoff>(at - start));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(n));
    }
}

TEST(MscUpdate, WholeUpdateOfAVirtualPlayer) {
    MscRig rig;
    rig.Make(PlayerWith(64 << 20, {}));  // the factory table on 64 MiB
    const std::vector<std::uint8_t> image = FirmwareBytes(kImageBytes);
    WriteBytes("firmware.sb", image);

    auto dev = rig.Device();
    ASSERT_EQ(dev->GetLastError(), 0);
    ASSERT_EQ(dev->Open(1), 0);
    ASSERT_EQ(dev->LoadImages(), 0);
    int needed = -1;
    EXPECT_EQ(dev->IsAllocationChangeNeeded(needed), 0);
    EXPECT_EQ(needed, 0);  // 4 MiB system drives hold the image

    dev->SetVolumeLabel("HVXCAM");
    ASSERT_EQ(dev->LockDrives(), 0);
    ASSERT_EQ(dev->EraseLogicalMedia(0), 0);
    ASSERT_EQ(dev->AllocateLogicalMedia(), 0);
    ASSERT_EQ(dev->DownloadSystemDrives(), 0);
    ASSERT_EQ(dev->FormatDataDrives(), 0);
    ASSERT_EQ(dev->FormatVolumes(), 0);
    ASSERT_EQ(dev->UnlockDrives(), 0);

    // The new table, in the wanted order, the images sized to whole sectors.
    const sim::PlayerState s = rig.State();
    std::vector<std::pair<int, int>> typeAndTag;
    for (const sim::PlayerDrive& d : s.drives)
        typeAndTag.emplace_back(d.type, d.tag);
    EXPECT_EQ(typeAndTag,
              (std::vector<std::pair<int, int>>{{1, 0x50}, {0, 0x0A}, {2, 0x0B}, {2, 0x0C}, {1, 0x60}, {1, 0x70}}));
    EXPECT_TRUE(rig.log.Has("  Number of drives: 6\n  entry[0] tag: 0x50, type: 1, size: 0x493e0(300000)"));

    // Every image is on its drive and was verified; its last sector ends in 0xFF.
    for (std::uint8_t number : {0, 4, 5}) {
        EXPECT_EQ(rig.DriveBytes(number, 0, kImageBytes), image) << int(number);
        const std::vector<std::uint8_t> tail = rig.DriveBytes(number, kImageBytes, 586 * 512 - kImageBytes);
        EXPECT_TRUE(std::all_of(tail.begin(), tail.end(), [](std::uint8_t b) { return b == 0xFF; }));
    }
    EXPECT_EQ(std::count(rig.log.lines.begin(), rig.log.lines.end(), "  (PASS) Verified 0x24a(586) sectors."), 3);
    // The Janus drive starts with its header.
    const std::vector<std::uint8_t> janus = rig.DriveBytes(2, 16, 8);
    EXPECT_EQ(janus, (std::vector<std::uint8_t>{0x19, 0x11, 0x07, 0x80, 0x79, 0x28, 0x08, 0x19}));

    EXPECT_TRUE(rig.log.Has(" Formatting Volume "));
    EXPECT_TRUE(rig.log.Has(", Data Drive[0] on Logical Drive 1, tag: 0x0a"));

    // The data volume as a host would mount it.
    const fs::path volume = rig.dir.path() / "data.img";
    ExportVolume(rig, 1, volume);
    if (CheckersOnThisSystem()) {
        const ToolResult fsck = FsckFat(volume.string());
        EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
        const ToolResult mdir = Mdir(volume.string());
        EXPECT_EQ(mdir.exitCode, 0) << mdir.output;
        EXPECT_NE(mdir.output.find("Volume in drive : is HVXCAM"), std::string::npos) << mdir.output;
    }

    // Opened again, the table suits the drive table.
    ASSERT_EQ(dev->Open(1), 0);
    ASSERT_EQ(dev->LoadImages(), 0);
    EXPECT_EQ(dev->IsAllocationChangeNeeded(needed), 0);
    EXPECT_EQ(needed, 0);
}

TEST(MscUpdate, LargerImageNeedsANewTable) {
    MscRig rig;
    rig.Make(PlayerWith(64 << 20, {}));
    WriteBytes("firmware.sb", FirmwareBytes((4 << 20) + 1));
    auto dev = rig.Device();
    ASSERT_EQ(dev->Open(1), 0);
    ASSERT_EQ(dev->LoadImages(), 0);
    int needed = -1;
    EXPECT_EQ(dev->IsAllocationChangeNeeded(needed), 0);
    EXPECT_EQ(needed, 1);
}

// A drive view whose volumes are mounted in folders of the test.
class MountedView : public platform::DriveView {
public:
    MountedView(platform::DriveView& inner, fs::path root) : inner_(inner), root_(std::move(root)) {}
    platform::DriveType drive_type(char l) override { return inner_.drive_type(l); }
    std::optional<fs::path> root_folder(char l) override {
        if (!mounted)
            return std::nullopt;
        fs::create_directories(root_ / std::string(1, l));
        return root_ / std::string(1, l);
    }
    std::unique_ptr<platform::Volume> open_volume(char l) override { return inner_.open_volume(l); }
    std::vector<char> letters() override { return inner_.letters(); }
    bool mounted = true;

private:
    platform::DriveView& inner_;
    fs::path root_;
};

TEST(MscUpdate, HdsFilesGoToThePcAndBack) {
    MscRig rig;
    rig.Make(PlayerWith(64 << 20, {}));
    WriteBytes("firmware.sb", FirmwareBytes(1000));
    MountedView view(*rig.drives, rig.dir.path() / "mounts");
    KvMscOptions options = rig.Options();
    options.drives = &view;
    CKvUsbMscDev dev(rig.updater.get(), options);
    ASSERT_EQ(dev.Open(1), 0);
    const fs::path root = *view.root_folder(dev.GetDriveLetter());
    WriteBytes(root / "a.hds", {1, 2, 3});
    WriteBytes(root / "B.HDS", {4});
    WriteBytes(root / "keep.txt", {5});
    std::error_code noLink;  // where the test may make a link: one is never followed
    fs::create_symlink("/etc/passwd", root / "link.hds", noLink);
    fs::create_directories("HDS");
    WriteBytes("HDS/stale.hds", {9});

    ASSERT_EQ(dev.LockDrives(), 0);
    ASSERT_EQ(dev.SaveHds(), 0);
    std::vector<std::string> saved;
    for (const auto& e : fs::directory_iterator("HDS"))
        saved.push_back(e.path().filename().string());
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(saved, (std::vector<std::string>{"B.HDS", "a.hds"}));

    // The volume is formatted in between; the files go back through the
    // mount. The PC copies go only once the player's own sectors read them
    // back equal: this stand-in mount is not the player's volume (which
    // holds no file system), so they stay.
    fs::remove(root / "a.hds");
    fs::remove(root / "B.HDS");
    fs::remove(root / "link.hds");
    EXPECT_EQ(dev.RestoreHds(), -39);
    EXPECT_TRUE(fs::exists(root / "a.hds"));
    EXPECT_TRUE(fs::exists(root / "B.HDS"));
    EXPECT_TRUE(fs::exists("HDS/a.hds"));
    EXPECT_TRUE(fs::exists("HDS/B.HDS"));
    fs::remove_all("HDS");

    // A volume that is not mounted is read through its own sectors; one
    // that holds no file system cannot give its files: the update must not
    // go on to erase them.
    view.mounted = false;
    EXPECT_EQ(dev.SaveHds(), -39);
    // Files waiting on the PC stay there when they cannot be written back.
    fs::create_directories("HDS");
    WriteBytes("HDS/c.hds", {7});
    EXPECT_EQ(dev.RestoreHds(), -39);
    EXPECT_TRUE(fs::exists("HDS/c.hds"));
}

TEST(MscUpdate, HdsStepsNeedProtocolFour) {
    MscRig rig;
    rig.Make(PlayerWith(64 << 20, {}, 3));
    WriteBytes("firmware.sb", FirmwareBytes(1000));
    auto dev = rig.Device();
    ASSERT_EQ(dev->Open(1), 0);
    rig.progress.calls.clear();
    EXPECT_EQ(dev->SaveHds(), 0);
    EXPECT_EQ(dev->RestoreHds(), 0);
    EXPECT_TRUE(rig.progress.calls.empty());
}

}  // namespace
