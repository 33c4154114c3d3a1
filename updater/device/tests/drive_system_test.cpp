// System and hidden data drives over a virtual player: chunking, image
// writes with the 0xFF fill, verification, versions, the Janus header and
// the exact log lines.

#include "updater/app/kv_fw_component.h"
#include "updater/app/kv_version_info.h"
#include "updater/device/kv_data_drive.h"
#include "updater/device/kv_drive_chunks.h"
#include "updater/device/kv_hidden_data_drive.h"
#include "updater/device/kv_system_drive.h"
#include "updater/device/tests/drive_player_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace hvx::updater::testing {
namespace {

using Lines = std::vector<std::string>;

// Walks the plan as a writer would: each chunk must begin where the one before ended, and the
// counts must add up to the sectors asked for, so that no sector is skipped or sent twice.
TEST(DriveChunks, WholeChunksThenOneShorter) {
    struct Case {
        std::uint64_t sectors;
        std::uint32_t sectorSize;
        std::uint32_t perChunk;
        std::uint64_t count;
        std::uint32_t lastCount;
    } cases[] = {
        {2, 512, 128, 1, 2},          // a 600-byte image
        {129, 512, 128, 2, 1},        // a 65,537-byte image
        {1000, 512, 128, 8, 104},     // the Janus drive: 7 whole chunks and 104 sectors
        {256, 512, 128, 2, 128},      // no shorter chunk after whole ones
        {5, 2048, 32, 1, 5},
        {3, 131072, 1, 3, 1},         // sectors above 64 KiB: one sector a chunk
        {3, 65536, 1, 3, 1},
        {0, 512, 128, 0, 0},
    };
    for (const Case& c : cases) {
        KvChunks plan(c.sectors, c.sectorSize);
        // A chunk holds as many sectors as fit in 64 KiB, 65536 / 2048 = 32 for example. For
        // 131072-byte sectors that division gives 0, and the plan must raise it to 1 or it could
        // never advance.
        EXPECT_EQ(plan.PerChunk(), c.perChunk) << c.sectors << "/" << c.sectorSize;
        ASSERT_EQ(plan.Count(), c.count) << c.sectors << "/" << c.sectorSize;
        std::uint64_t next = 0;
        for (std::uint64_t k = 0; k < plan.Count(); ++k) {
            EXPECT_EQ(plan.At(k).first, next);
            next += plan.At(k).count;
        }
        EXPECT_EQ(next, c.sectors);
        // An empty plan has no last chunk, and count - 1 would wrap around to the largest 64-bit
        // number.
        if (c.count) {
            EXPECT_EQ(plan.At(c.count - 1).count, c.lastCount);
        }
    }
}

constexpr std::uint64_t KiB = 1024;

// Fixture for the drives over one simulated player. Table index and device drive number are
// separate: the system drive is table index 1 but device drive 0, and the data drive is index 0
// but device drive 1. SetUp writes no fw.sb, so a test has to create it before InitSystem, or Init
// returns -11.
class SystemDriveTest : public ::testing::Test, public PlayerRigBase {
protected:
    // Drive 0: system 0x50; 1: data 0x0A; 2: hidden Janus 0x0B (1000
    // sectors); 3: hidden settings 0x0C.
    void SetUp() override {
        MakeRig({{1, 0x50, 512 * KiB}, {0, 0x0A, 1024 * KiB}, {2, 0x0B, 1000 * 512}, {2, 0x0C, 64 * KiB}}, 512,
                {",Data,0,0x0A,0", "fw.sb,Firmware,1,0x50,0", ",Janus Drive,2,0x0B,0", "settings.bin,Settings,2,0x0C,0"});
    }
    // System drive of table index 1 bound to device drive 0.
    int InitSystem(CKvSystemDrive& drive) {
        // The index has to be set before Init, which looks up the file name in that line of the
        // drive table. The entry passed to Init is a local, so the drive has to take its values
        // during the call.
        drive.SetIndex(1);
        drive.SetTag(0x50);
        KvAllocationEntry entry = Entry(0);
        return drive.Init(transport.get(), updater.get(), &entry, 2);
    }
};

// A firmware file with a short binary header carrying versions 1.2.3 (product)
// and 4.5.6 (component), `size` bytes in all.
std::vector<std::uint8_t> Firmware(std::size_t size) {
    // The pattern comes first and the header is laid over it. The highest byte written is 0x18 + 4
    // * 5 + 1 = 45, so `size` must be at least 46.
    std::vector<std::uint8_t> bytes = Pattern(size);
    std::memcpy(bytes.data() + 0x14, "RSRC", 4);
    const std::uint8_t versions[] = {1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 6; ++i) {
        // A version number takes a four-byte slot: a zero, then the number. The slot's other two
        // bytes keep the pattern, so a reader that took them in would get a wrong version.
        bytes[0x18 + 4 * i] = 0;
        bytes[0x18 + 4 * i + 1] = versions[i];
    }
    return bytes;
}

TEST_F(SystemDriveTest, ShortImageFillsItsLastSectorWithFF) {
    const std::vector<std::uint8_t> image = Firmware(600);
    WriteFile("fw.sb", image);
    CKvSystemDrive drive;
    ASSERT_EQ(InitSystem(drive), 0);
    EXPECT_EQ(drive.ObjectName(), "CKvSystemDrive");
    // The wanted size is the file's 600 bytes, not rounded up to sectors, because the table line
    // sets a minimum of 0.
    EXPECT_EQ(drive.DesiredEntry().size, 600u);

    // Starts at -1 so that a count left unset cannot pass for a result.
    int chunks = -1;
    ASSERT_EQ(drive.WriteContent(&chunks), 0);
    EXPECT_EQ(chunks, 1);
    std::vector<std::uint8_t> expected(image);
    expected.resize(1024, 0xFF);  // sector 1: 88 image bytes, then 424 of 0xFF
    EXPECT_EQ(DriveBytes(0, 0, 1024), expected);
    EXPECT_EQ(drive.SectorSize(), 512u);

    // The versions are checked in the player's own state first, then through the drive.
    // WriteContent must therefore have sent them along with the image, with no separate call.
    auto state = bus.player_state("p");
    EXPECT_EQ(state->drives[0].product, (sim::DriveVersion{1, 2, 3}));
    EXPECT_EQ(state->drives[0].component, (sim::DriveVersion{4, 5, 6}));
    CKvVersionInfo version;
    ASSERT_EQ(drive.ReadProductVersion(version), 0);
    EXPECT_EQ(version.ToString(), "001.002.003");
    ASSERT_EQ(drive.ReadComponentVersion(version), 0);
    EXPECT_EQ(version.ToString(), "004.005.006");

    ASSERT_EQ(drive.VerifyImage(), 0);
    EXPECT_EQ(log.lines, (Lines{" Writing fw.sb to Logical Drive 0, tag: 0x50, type 1. ",
                                       "  (PASS) Wrote 0x2(2) sectors.",
                                       " Verifying fw.sb on Logical Drive 0, tag: 0x50, type 1. ",
                                       "  (PASS) Verified 0x2(2) sectors."}));
    // One progress call comes out of the whole sequence; reading versions and verifying add none.
    EXPECT_EQ(progress.calls, (Lines{"drive 40 1 1"}));
}

// 65537 bytes are 128 full sectors and one byte. The second chunk is thus a single sector holding
// one image byte and 511 bytes of 0xFF, which makes 129 sectors in all.
TEST_F(SystemDriveTest, ImageOneByteOverAChunkTakesTwoChunks) {
    const std::vector<std::uint8_t> image = Firmware(65537);
    WriteFile("fw.sb", image);
    CKvSystemDrive drive;
    ASSERT_EQ(InitSystem(drive), 0);
    int chunks = 0;
    transport->trace.clear();
    ASSERT_EQ(drive.WriteContent(&chunks), 0);
    EXPECT_EQ(chunks, 2);
    std::vector<std::uint8_t> expected(image);
    expected.resize(129 * 512, 0xFF);
    EXPECT_EQ(DriveBytes(0, 0, expected.size()), expected);
    EXPECT_EQ(log.lines.back(), "  (PASS) Wrote 0x81(129) sectors.");
    ASSERT_EQ(drive.VerifyImage(), 0);
    EXPECT_EQ(log.lines.back(), "  (PASS) Verified 0x81(129) sectors.");
}

TEST_F(SystemDriveTest, VerifyStopsAtTheFirstDifferingChunk) {
    WriteFile("fw.sb", Firmware(65537));
    CKvSystemDrive drive;
    ASSERT_EQ(InitSystem(drive), 0);
    ASSERT_EQ(drive.WriteContent(nullptr), 0);
    // One byte of the 0xFF fill in the second chunk changed on the device.
    WriteDriveBytes(0, 128 * 512 + 100, {0x00});
    // Byte 100 of sector 128 lies past the end of the image, whose last byte is byte 0 of that
    // sector. Verification compares the fill too, so this counts as a difference. The log gives
    // the sectors of the chunks that matched before it, here one chunk of 128.
    EXPECT_EQ(drive.VerifyImage(), -57);
    EXPECT_EQ(drive.GetLastError(), -57);
    EXPECT_EQ(log.lines.back(), "  (FAIL) Verified 0x80(128) of 0x81(129) sectors.");

    // A difference in the first chunk: nothing verified.
    WriteDriveBytes(0, 3, {0xEE});
    // The pattern has 3 * 7 = 21 at this offset, so 0xEE differs. The damage in the second chunk
    // is still there, but the check ends before reaching it.
    EXPECT_EQ(drive.VerifyImage(), -57);
    EXPECT_EQ(log.lines.back(), "  (FAIL) Verified 0x0(0) of 0x81(129) sectors.");
}

TEST_F(SystemDriveTest, WriteFailuresAreLoggedAndReturned) {
    // 1 MiB does not fit the 512 KiB drive: the device refuses the chunk
    // that crosses its end, after the first 1024 sectors went in.
    WriteFile("fw.sb", Firmware(1024 * KiB));
    CKvSystemDrive drive;
    ASSERT_EQ(InitSystem(drive), 0);
    int chunks = 0;
    EXPECT_EQ(drive.WriteContent(&chunks), -23);
    // The count is the number of chunks planned, 2048 / 128 = 16, and is given even when the write
    // fails. Eight chunks fill the drive's 1024 sectors and the ninth is refused.
    EXPECT_EQ(chunks, 16);
    EXPECT_EQ(log.lines.back(), "  (FAIL) Wrote 0x400(1024) of 0x800(2048) sectors.");

    // A failing version write stops the step before any sector is written.
    log.lines.clear();
    CKvSystemDrive unbound;
    unbound.SetIndex(1);
    KvAllocationEntry nowhere{9, 1, 0x50, 0};
    // Init succeeds although the player has only drives 0 to 3, so a wrong drive number shows up
    // with the first command that is sent. The image loads from the fw.sb already written above.
    ASSERT_EQ(unbound.Init(transport.get(), updater.get(), &nowhere, 2), 0);
    EXPECT_EQ(unbound.WriteContent(nullptr), -23);
    EXPECT_EQ(log.lines, (Lines{" Writing fw.sb to Logical Drive 9, tag: 0x50, type 1. ", "   FAIL"}));
}

TEST_F(SystemDriveTest, DesiredSizeIsTheImageOrTheConfiguredMinimum) {
    struct Case {
        std::size_t image;
        std::uint64_t desired;
    } cases[] = {{1024 * KiB, 2048 * KiB}, {3072 * KiB, 3072 * KiB}, {2048 * KiB, 2048 * KiB}};
    for (const Case& c : cases) {
        // The last field of the table line is a minimum in KiB: 2048 stands for 2048 * 1024 bytes.
        // The larger of it and the image size is wanted. A changed table takes effect only once
        // the configuration is loaded again.
        SetDriveTable(module, {",Data,0,0x0A,0", "fw.sb,Firmware,1,0x50,2048"});
        config.Load(resource.get());
        WriteFile("fw.sb", Firmware(c.image));
        CKvSystemDrive drive;
        ASSERT_EQ(InitSystem(drive), 0);
        EXPECT_EQ(drive.DesiredEntry().size, c.desired) << c.image;
        KvAllocationEntry out;
        drive.GetDesiredEntry(&out);
        EXPECT_EQ(out, drive.DesiredEntry());
        // A null destination is accepted and ignored.
        drive.GetDesiredEntry(nullptr);
    }
}

TEST_F(SystemDriveTest, InitAndLoadErrors) {
    CKvSystemDrive missing;
    EXPECT_EQ(InitSystem(missing), -11);  // fw.sb does not exist
    EXPECT_EQ(missing.LoadImage(), -11);
    WriteFile("fw.sb", Firmware(600));
    // A failed Init leaves enough set for LoadImage to be tried again on the same object. Once the
    // file exists, the load also updates the wanted size.
    EXPECT_EQ(missing.LoadImage(), 0);
    EXPECT_EQ(missing.DesiredEntry().size, 600u);

    CKvSystemDrive noFile;  // table index 2 is the Janus entry: no file name
    noFile.SetIndex(2);
    // A system drive must have a file name in its table line. An empty one gives -69, distinct
    // from the -11 of a named file that cannot be loaded.
    EXPECT_EQ(noFile.Init(transport.get(), updater.get(), nullptr, 2), -69);

    missing.Release();
    EXPECT_EQ(missing.Image(), nullptr);
    CKvVersionInfo version;
    // With the image released there is no version to take, and this still counts as success, so a
    // caller cannot tell from the result that no image was loaded.
    EXPECT_EQ(missing.GetImageProductVersion(version), 0);
}

TEST_F(SystemDriveTest, CommandsWithoutATransportFail) {
    CKvDataDrive data;
    KvAllocationEntry entry = Entry(1);
    // Init takes a null transport without complaint. The entry is a valid one, so the -24 below
    // comes from the missing transport and not from an unlisted drive, which gives -30.
    ASSERT_EQ(data.Init(nullptr, updater.get(), &entry, 2), 0);
    std::uint32_t size = 0;
    EXPECT_EQ(data.ReadSectorSize(size), -24);
    EXPECT_EQ(data.Erase(), -24);
}

TEST_F(SystemDriveTest, NewDrivesAndEntries) {
    CKvSystemDrive system;
    EXPECT_EQ(system.GetIndex(), 0);
    // Drive number 255 marks a drive not yet bound to the device. The type is set by the class: 1
    // for system, 0 for data and 2 for hidden data.
    EXPECT_EQ(system.CurrentEntry(), (KvAllocationEntry{255, 1, 0, 0}));
    EXPECT_EQ(system.DesiredEntry(), (KvAllocationEntry{255, 1, 0, 0}));
    CKvDataDrive data;
    EXPECT_EQ(data.ObjectName(), "CKvDataDrive");
    EXPECT_EQ(data.DesiredEntry().type, 0);
    EXPECT_EQ(data.DesiredEntry().size, 0u);
    CKvHiddenDataDrive hidden;
    EXPECT_EQ(hidden.ObjectName(), "CKvHiddenDataDrive");
    EXPECT_EQ(hidden.CurrentEntry().type, 2);
    EXPECT_EQ(hidden.DesiredEntry().type, 2);

    KvAllocationEntry e{3, 0, 0x0A, 1234};
    data.SetCurrentEntry(&e);
    data.SetDesiredEntry(&e);
    // Passing null leaves the entry as it was; it does not reset it.
    data.SetCurrentEntry(nullptr);
    EXPECT_EQ(data.CurrentEntry(), e);
    EXPECT_EQ(data.DesiredEntry(), e);
    data.SetTag(0x1A);
    EXPECT_EQ(data.GetTag(), 0x1A);

    CKvSystemDrivePtrArray drives(3);
    ASSERT_EQ(drives.GetCount(), 3u);
    EXPECT_EQ(drives.GetAt(2)->ObjectName(), "CKvSystemDrive");
    // An index past the end gives null, so a loop has to stop at GetCount or test the pointer.
    EXPECT_EQ(drives.GetAt(3), nullptr);
}

class JanusDriveTest : public SystemDriveTest {
protected:
    // No file is needed first: this table line has no file name, and the content is built by the
    // drive itself.
    int InitJanus(CKvHiddenDataDrive& drive) {
        drive.SetIndex(2);
        drive.SetTag(0x0B);
        KvAllocationEntry entry = Entry(2);
        return drive.Init(transport.get(), updater.get(), &entry, 2);
    }
};

TEST_F(JanusDriveTest, HeaderAndFillCoverTheWholeDrive) {
    // Sector 999 is the last one and falls in the shorter eighth chunk, sectors 896 to 999. If the
    // fill stopped at the whole chunks, the 0x11 bytes would remain.
    WriteDriveBytes(2, 512 * 999, std::vector<std::uint8_t>(512, 0x11));  // old content at the end
    CKvHiddenDataDrive drive;
    ASSERT_EQ(InitJanus(drive), 0);
    EXPECT_EQ(drive.DesiredEntry().size, 0u);  // no header written yet
    int chunks = 0;
    ASSERT_EQ(drive.WriteContent(&chunks), 0);
    EXPECT_EQ(chunks, 8);

    // The last four bytes hold the drive's sector count, low byte first: E8 03 00 00 is 0x3E8, or
    // 1000. The header is 32 bytes, and the fill starts right after it, within the same sector.
    const std::vector<std::uint8_t> header = {0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                              0,    0,    0,    0,    0,    0x19, 0x11, 0x07, 0x80, 0x79, 0x28,
                                              0x08, 0x19, 0x00, 0x01, 0x14, 0x00, 0xE8, 0x03, 0x00, 0x00};
    std::vector<std::uint8_t> content = DriveBytes(2, 0, 1000 * 512);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), content.begin()));
    EXPECT_TRUE(std::all_of(content.begin() + 32, content.end(), [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(log.lines, (Lines{" Writing JANUS header info to Logical Drive 2."}));
    EXPECT_EQ(progress.calls, (Lines{"drive 18 8 2"}));

    // The header now knows the drive's size; a new Init asks for it.
    EXPECT_EQ(drive.JanusSectorCount(), 1000u);
    ASSERT_EQ(InitJanus(drive), 0);
    // This size is in sectors, unlike the byte count a firmware drive asks for. The header stays
    // in the object across a second Init, which is how the count is known here.
    EXPECT_EQ(drive.DesiredEntry().size, 1000u);
}

TEST_F(JanusDriveTest, FailuresAreLoggedWithTheSectorsWritten) {
    CKvHiddenDataDrive drive;
    ASSERT_EQ(InitJanus(drive), 0);
    // The third chunk's write does not reach the device.
    transport->failCommand = "c1 23";
    // The transport counts down from 2, so two writes go through and the third returns -25 before
    // it reaches the player. Two chunks of 128 give the 256 sectors in the log.
    transport->failCommandAfter = 2;
    EXPECT_EQ(drive.WriteContent(nullptr), -25);
    EXPECT_EQ(log.lines.back(), "  (FAIL) Wrote 0x100(256) of 0x3e8(1000) sectors.");
    // Sector 256 is the first of the failed chunk. It still reads as zeros, where the fill would
    // have left 0xFF.
    EXPECT_EQ(DriveBytes(2, 256 * 512, 4), std::vector<std::uint8_t>(4, 0));

    // A drive number the device does not have: the size query fails first.
    log.lines.clear();
    KvAllocationEntry gone{17, 2, 0x0B, 0};
    drive.SetCurrentEntry(&gone);
    // The injected write failure is still armed, but the result is -23, the player's own refusal,
    // and not -25. With the sector count unknown, the log has a bare FAIL and no count of sectors.
    EXPECT_EQ(drive.WriteContent(nullptr), -23);
    EXPECT_EQ(log.lines, (Lines{" Writing JANUS header info to Logical Drive 17.", "   FAIL"}));
}

TEST_F(JanusDriveTest, OtherHiddenDrivesTakeTheirFileOrNothing) {
    // The settings drive without its file: no error, a PASS for 0 sectors.
    CKvHiddenDataDrive settings;
    settings.SetIndex(3);
    settings.SetTag(0x0C);
    KvAllocationEntry entry = Entry(3);
    // A table line that names a file makes the file required, for hidden drives too. The next
    // table drops the name, and then Init succeeds with no image.
    ASSERT_EQ(settings.Init(transport.get(), updater.get(), &entry, 2), -11);

    SetDriveTable(module, {",Data,0,0x0A,0", "fw.sb,Firmware,1,0x50,0", ",Janus Drive,2,0x0B,0", ",Settings,2,0x0C,0"});
    config.Load(resource.get());
    ASSERT_EQ(settings.Init(transport.get(), updater.get(), &entry, 2), 0);
    transport->commands.clear();
    int chunks = -1;
    ASSERT_EQ(settings.WriteContent(&chunks), 0);
    EXPECT_EQ(chunks, 0);
    // The file name is empty, hence the two spaces after "Writing".
    EXPECT_EQ(log.lines, (Lines{" Writing  to Logical Drive 3, tag: 0x0c, type 2. ",
                                       "  (PASS) Wrote 0x0(0) sectors."}));
    EXPECT_EQ(transport->commands, (Lines{"c0 12"}));  // the sector size only

    // With its file it is written like a system drive, without versions.
    SetDriveTable(module, {",Data,0,0x0A,0", "fw.sb,Firmware,1,0x50,0", ",Janus Drive,2,0x0B,0",
                           "settings.bin,Settings,2,0x0C,0"});
    config.Load(resource.get());
    // Plain pattern bytes without the binary header are accepted here. The 700 bytes take two
    // sectors, the second with 188 image bytes and 324 of 0xFF.
    WriteFile("settings.bin", Pattern(700));
    ASSERT_EQ(settings.Init(transport.get(), updater.get(), &entry, 2), 0);
    ASSERT_EQ(settings.WriteContent(&chunks), 0);
    std::vector<std::uint8_t> expected = Pattern(700);
    expected.resize(1024, 0xFF);
    EXPECT_EQ(DriveBytes(3, 0, 1024), expected);
    ASSERT_EQ(settings.VerifyImage(), 0);

    // Cleared so that the check at the end sees just the version calls. On a hidden drive they all
    // report success and send nothing, so a caller may treat all drive types alike.
    transport->commands.clear();
    CKvVersionInfo version;
    EXPECT_EQ(settings.ReadComponentVersion(version), 0);
    EXPECT_EQ(settings.ReadProductVersion(version), 0);
    EXPECT_EQ(settings.WriteComponentVersion(version), 0);
    EXPECT_EQ(settings.WriteProductVersion(version), 0);
    EXPECT_EQ(settings.GetImageProductVersion(version), 0);
    EXPECT_TRUE(transport->commands.empty());
}

TEST_F(SystemDriveTest, EraseLogsAndClearsTheDrive) {
    // Old content goes in first, so that the zeros read back are the work of the erase and not of
    // fresh media.
    WriteDriveBytes(1, 0, Pattern(4096));
    CKvDataDrive data;
    KvAllocationEntry entry = Entry(1);
    ASSERT_EQ(data.Init(transport.get(), updater.get(), &entry, 2), 0);
    ASSERT_EQ(data.Erase(), 0);
    // The log shows device drive number 1, not the table index, which is still 0 here.
    EXPECT_EQ(log.lines, (Lines{" Erasing Logical Drive 1."}));
    EXPECT_EQ(DriveBytes(1, 0, 4096), std::vector<std::uint8_t>(4096, 0));
}

TEST_F(SystemDriveTest, WriteAllAndReadAllRoundTrip) {
    CKvDataDrive data;
    KvAllocationEntry entry = Entry(1);
    ASSERT_EQ(data.Init(transport.get(), updater.get(), &entry, 2), 0);

    // 200 sectors and a half: two chunks, the half sector padded with zeros.
    const std::vector<std::uint8_t> content = Pattern(200 * 512 + 256);
    CKvByteArray in(content.size());
    in.CopyFrom(0, content);
    // Sector 200 gets old bytes so that the padding shows: its second half must come back as
    // zeros. WriteAll pads with 0, whereas WriteContent fills with 0xFF.
    WriteDriveBytes(1, 200 * 512, std::vector<std::uint8_t>(512, 0x77));
    ASSERT_EQ(data.WriteAll(in), 0);
    std::vector<std::uint8_t> expected = content;
    expected.resize(201 * 512, 0);
    EXPECT_EQ(DriveBytes(1, 0, expected.size()), expected);

    std::uint64_t sectors = 0;
    ASSERT_EQ(data.ReadSectorCount(sectors), 0);
    EXPECT_EQ(sectors, 2048u);
    CKvByteArray out(sectors * 512);
    ASSERT_EQ(data.ReadAll(out), 0);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.GetData()));
    EXPECT_TRUE(std::all_of(out.GetData() + expected.size(), out.GetData() + out.GetSize(),
                            [](std::uint8_t b) { return b == 0; }));

    // A caller's array one chunk short: the last chunk is left out.
    WriteDriveBytes(1, 1920 * 512, std::vector<std::uint8_t>(512, 0x33));
    // The array has room for 1920 sectors, exactly 15 chunks, and starts out as 0xAB. ReadAll goes
    // by the array's size and returns 0, so a short array is no error. The zero in sector 1919
    // shows that the last chunk that fits was read.
    CKvByteArray shorter((sectors - 128) * 512, 0xAB);
    ASSERT_EQ(data.ReadAll(shorter), 0);
    EXPECT_EQ(shorter.GetData()[1919 * 512], 0);

    std::uint32_t lastBlock = 0, blockSize = 0;
    ASSERT_EQ(data.GetCapacity(lastBlock, blockSize), 0);
    // GetCapacity gives the address of the last block, one less than the 2048 that ReadSectorCount
    // returns.
    EXPECT_EQ(lastBlock, 2047u);
    EXPECT_EQ(blockSize, 512u);
}

}  // namespace
}  // namespace hvx::updater::testing
