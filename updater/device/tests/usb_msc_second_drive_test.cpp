// The second data drive's folder copied onto its volume when the system
// shows no mount of it: through the FAT volume itself, every file of the
// "recover" tree, read back with mtools and checked with fsck.fat. The
// second volume is the second player answering with the same identity.

#include "updater/device/tests/sdisk_image_tools.h"
#include "updater/device/tests/usb_msc_rig.h"

#include <gtest/gtest.h>

namespace hvx::updater::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kDataBytes = 16ull << 20;

TEST(MscSecondDrive, FolderIsCopiedThroughTheVolume) {
    if (!CheckersOnThisSystem())
        GTEST_SKIP() << "the volume is made and read with mkfs.fat, dd and mtools";
    MscRig rig;
    const std::vector<sim::PlayerDrive> drives = {{0, 0x0A, kDataBytes, 0, {}, {}}, {2, 0x0B, 1 << 20, 0, {}, {}},
                                                  {2, 0x0C, 1 << 20, 0, {}, {}}, {1, 0x50, 2 << 20, 0, {}, {}},
                                                  {1, 0x60, 2 << 20, 0, {}, {}}, {1, 0x70, 2 << 20, 0, {}, {}}};
    std::vector<std::string> table = kDeliveredTable;
    table.insert(table.begin() + 1, ",Second Data,0,0x1A,0");
    rig.Make(PlayerWith(64ull << 20, drives), table);
    // The second volume: a player with the same identity at E:.
    sim::SimFolder::CreateOptions options;
    options.description = sim::player_description(true);
    options.player = PlayerWith(64ull << 20, drives);
    ASSERT_EQ(rig.bus.create("second", options), "");
    const fs::path volume = rig.dir.path() / "volume.img";
    RunChecked("mkfs.fat", "-C -F 16 -n SECOND " + ShellQuote(volume.string()) + " " + std::to_string(kDataBytes / 1024));
    const fs::path media = rig.bus.media_image("second");
    const std::uint64_t offset = rig.bus.player_state("second")->drives[0].offset;
    RunChecked("dd", "if=" + ShellQuote(volume.string()) + " of=" + ShellQuote(media.string()) + " bs=512 seek=" +
                      std::to_string(offset / 512) + " conv=notrunc status=none");

    WriteBytes("firmware.sb", FirmwareBytes(1000));
    fs::create_directories("recover/Music/Deep Folder");
    const Bytes notes = FirmwareBytes(3000, 7), track = FirmwareBytes(100000, 8), deep = FirmwareBytes(10, 9);
    WriteBytes("recover/Release notes.txt", notes);
    WriteBytes("recover/Music/Track 01.mp3", track);
    WriteBytes("recover/Music/Deep Folder/X.BIN", deep);

    auto dev = rig.Device();
    ASSERT_EQ(dev->Open(1), 0);
    ASSERT_EQ(dev->VolumeCount(), 2);
    ASSERT_EQ(dev->LockDrives(), 0);
    ASSERT_EQ(dev->TransferSecondDataDrive(), 0);
    EXPECT_TRUE(rig.progress.calls.end() !=
                std::find(rig.progress.calls.begin(), rig.progress.calls.end(), "op 73 3"));

    // The player at D: is left alone; the one at E: holds the tree.
    const fs::path copy = rig.dir.path() / "copy.img";
    RunChecked("dd", "if=" + ShellQuote(media.string()) + " of=" + ShellQuote(copy.string()) + " bs=512 skip=" +
                      std::to_string(offset / 512) + " count=" + std::to_string(kDataBytes / 512) + " status=none");
    for (const auto& [path, bytes] : std::vector<std::pair<std::string, Bytes>>{
             {"::/Release notes.txt", notes},
             {"::/Music/Track 01.mp3", track},
             {"::/Music/Deep Folder/X.BIN", deep}}) {
        const std::string got = RunChecked("mtype", "-i " + ShellQuote(copy.string()) + " " + ShellQuote(path));
        EXPECT_TRUE(got == std::string(bytes.begin(), bytes.end())) << path;
    }
    ToolResult fsck = FsckFat(copy.string());
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
}

}  // namespace
}  // namespace hvx::updater::testing
