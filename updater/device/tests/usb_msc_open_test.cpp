// Opening a virtual player through the real transport: the media-erased
// rule, the protocol-version gates of the queries and commands, the drive
// lists built from the drive table, the systems without a transport, the
// versions read at open, resets, and the initialisations that never fail
// an update.

#include "updater/device/tests/usb_msc_rig.h"

#include <algorithm>

using namespace hvx;
using namespace hvx::updater;
using namespace hvx::updater::testing;

namespace {

// The factory layout of a small player, cut to the first `count` drives.
sim::PlayerState FirstDrives(std::size_t count, std::uint8_t protocol = 4) {
    // Fields run type, tag, bytes, offset. The offsets stay 0 here because PlayerWith lays the
    // drives out back to back. All six take 1+8+1+1+1+1 = 13 MiB, which fits the 16 MiB media.
    std::vector<sim::PlayerDrive> all = {
        {1, 0x50, 1 << 20, 0, {}, {}}, {0, 0x0A, 8 << 20, 0, {}, {}}, {2, 0x0B, 1 << 20, 0, {}, {}},
        {2, 0x0C, 1 << 20, 0, {}, {}}, {1, 0x60, 1 << 20, 0, {}, {}}, {1, 0x70, 1 << 20, 0, {}, {}},
    };
    // Cutting from the end keeps the leading order, so two drives or more include the data drive
    // 0x0A as entry 1. A count above six would append blank drives instead.
    all.resize(count);
    return PlayerWith(16 << 20, all, protocol);
}

// Counts the vendor command lines that contain `code`, over the whole log. The log is never
// cleared, so a count belongs to one case only because each case makes a rig of its own.
int Sent(const LogLines& log, const char* code) {
    return static_cast<int>(std::count_if(log.lines.begin(), log.lines.end(), [&](const std::string& l) {
        return l.find("Sending Vendor-Specific SCSI") != std::string::npos && l.find(code) != std::string::npos;
    }));
}

TEST(MscOpen, FourEntriesOrFewerMeanErasedMedia) {
    struct Case {
        std::size_t drives;
        int result;
        // The rows with 5 and 4 drives pin both sides of the limit: five entries open with 0, four
        // give -43.
        bool erased;
    } cases[] = {{6, 0, false}, {5, 0, false}, {4, -43, true}, {3, -43, true}, {1, -43, true}};
    for (const Case& c : cases) {
        MscRig rig;
        rig.Make(FirstDrives(c.drives));
        WriteBytes("firmware.sb", FirmwareBytes(1000));
        auto dev = rig.Device();
        ASSERT_EQ(dev->GetLastError(), 0);
        EXPECT_EQ(dev->Open(1), c.result) << c.drives << " drives";
        EXPECT_EQ(dev->IsMediaErased(), c.erased) << c.drives << " drives";
        // With -43 the table is dropped as well, although the player did return its one to four
        // entries.
        EXPECT_EQ(dev->AllocationTable().entries.empty(), c.erased) << c.drives << " drives";
        // The player is located before its table is judged, so the drive letter is known even when
        // Open fails with -43.
        EXPECT_NE(dev->GetDriveLetter(), 0);
        EXPECT_TRUE(rig.log.Has("   Getting the Allocation Table."));
        // The leading line break has to be in the same log text, since Has searches each text by
        // itself. A single drive has no entry[1], so its count line is looked for instead.
        EXPECT_TRUE(rig.log.Has(c.drives >= 2 ? "\n    entry[1] drvNo: 1, tag: 0x0a, type: 0, size: 0x800000(8388608)"
                                              : "    Number of drives: 1"));
    }
}

TEST(MscOpen, BlankMediaIsFoundOnlyWhenUninitialisedMediaIsAccepted) {
    for (bool accept : {false, true}) {
        MscRig rig;
        rig.acceptUninitialized = accept;
        // The last two arguments choose updater firmware and blank media, so the mode matches
        // Open(1) and only the media state can keep the player from being found.
        rig.Make(PlayerWith(16 << 20, {}), kDeliveredTable, true, true);
        WriteBytes("firmware.sb", FirmwareBytes(1000));
        auto dev = rig.Device();
        // -22 means no player was found. -43 means it was found and its media counts as erased,
        // which is a result the caller can act on.
        EXPECT_EQ(dev->Open(1), accept ? -43 : -22) << accept;
    }
}

TEST(MscOpen, HostlinkPlayerIsNotTakenForTheUpdaterFirmware) {
    MscRig rig;
    rig.Make(FirstDrives(6), kDeliveredTable, false);
    WriteBytes("firmware.sb", FirmwareBytes(1000));
    auto dev = rig.Device();
    // The same hostlink player fails as an updater and opens as a non-updater, so the mode asked
    // for decides the result, not the player's state.
    EXPECT_EQ(dev->Open(1), -22);
    EXPECT_EQ(dev->Open(0), 0);
    EXPECT_EQ(dev->UpdaterMode(), 0);
}

TEST(MscOpen, ProtocolVersionGatesQueriesAndCommands) {
    struct Case {
        std::uint8_t protocol;
        // The gates do not simply widen with the version: the NAND queries work on 3, 5 and 6 but
        // give -5 on 2 and 4, and the Janus status command goes out only on 4 and 5.
        bool limited;
        int nandDetails;   // result of the NAND queries
        int janusQueries;  // Janus status commands sent
        int resetResult;   // reset to recovery
        int janusInits;    // Janus initialisations sent
    } cases[] = {
        {2, true, -5, 0, -5, 0}, {3, false, 0, 0, 0, 0}, {4, false, -5, 1, 0, 1},
        {5, false, 0, 1, 0, 1},  {6, false, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("protocol " + std::to_string(c.protocol));
        MscRig rig;
        rig.Make(FirstDrives(6, c.protocol));
        WriteBytes("firmware.sb", FirmwareBytes(1000));
        auto dev = rig.Device();
        ASSERT_EQ(dev->Open(1), 0);
        EXPECT_EQ(dev->IsLimited(), c.limited);
        EXPECT_EQ(dev->GetProtocolMajor(), c.protocol);

        std::uint32_t value = 0;
        std::uint8_t id[8] = {};
        EXPECT_EQ(dev->GetMediaValue32(14, value), c.nandDetails);
        EXPECT_EQ(dev->GetNandId(id), c.nandDetails);
        CKvByteArray serial;
        EXPECT_EQ(dev->GetChipSerialNumber(serial), c.nandDetails);
        if (c.nandDetails == 0) {
            EXPECT_EQ(value, 2048u);
            EXPECT_EQ(id[0], 0xEC);
            // The size answer carries the byte count in its high byte.
            std::vector<std::uint8_t> expected = rig.State().serial;
            // The sizes must agree before the bytes are compared, because std::equal reads as many
            // bytes from the answer as `expected` holds.
            ASSERT_EQ(serial.GetSize(), expected.size());
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), serial.GetData()));
        }
        std::uint64_t size = 0;
        EXPECT_EQ(dev->GetMediaSize(size), 0);
        EXPECT_EQ(size, 16u << 20);

        // Starts as true so that the false below proves the call wrote its answer, also on
        // protocols 2, 3 and 6, where no command is sent.
        bool janus = true;
        EXPECT_EQ(dev->GetJanusStatus(janus), 0);
        EXPECT_FALSE(janus);
        EXPECT_EQ(Sent(rig.log, "cmd: 0x40(64)"), c.janusQueries);

        // Returns 0 on protocols 2 and 3 too, where nothing is sent. Only the command count and
        // the player's own state tell a skipped initialisation from a done one.
        EXPECT_EQ(dev->InitializeJanus(), 0);
        EXPECT_EQ(Sent(rig.log, "cmd: 0x41(65)"), c.janusInits);
        EXPECT_EQ(rig.State().janus_initialized, c.janusInits == 1);

        // Has to come last: a reset that succeeds unplugs the player, and nothing after it could
        // reach the device. On protocol 2 it is refused and the player stays plugged in.
        EXPECT_EQ(dev->ResetToRecovery(), c.resetResult);
        EXPECT_EQ(rig.State().last_reset, c.resetResult == 0 ? "recovery" : "");
        EXPECT_EQ(rig.bus.find("p")->plugged, c.resetResult != 0);
    }
}

TEST(MscOpen, InitialisationsThatTheDeviceRejectsDoNotFailTheUpdate) {
    MscRig rig;
    rig.Make(FirstDrives(6, 5));
    WriteBytes("firmware.sb", FirmwareBytes(1000));
    auto dev = rig.Device();
    ASSERT_EQ(dev->Open(1), 0);
    // Without an allocation table the player refuses both initialisations.
    ASSERT_EQ(dev->EraseLogicalMedia(0), 0);
    // Drops what was reported up to here, so that the exact comparison below sees the two
    // initialisations alone.
    rig.progress.calls.clear();
    EXPECT_EQ(dev->InitializeJanus(), 0);
    EXPECT_EQ(dev->InitializeDataStore(), 0);
    EXPECT_TRUE(rig.log.Has("SCSI SENSE ERROR"));
    EXPECT_FALSE(rig.State().janus_initialized);
    // One "op CODE VALUE" entry for each initialisation, code 74 with value 10, though the player
    // rejected both.
    EXPECT_EQ(rig.progress.calls, (std::vector<std::string>{"op 74 10", "op 74 10"}));
    EXPECT_GE(rig.progress.keepAlives[1], 4);
    // The sink is the window's again afterwards.
    EXPECT_EQ(rig.updater->Progress(), &rig.progress);
}

TEST(MscOpen, DriveListsFollowTheDriveTable) {
    MscRig rig;
    // A row's position is the drive's index, and the tags are out of order on purpose of the
    // check: 0x60 stands in row 0 and 0x50 in row 2.
    rig.Make(FirstDrives(6), {"b.sb,Img 2,1,0x60,0", ",Data,0,0x0A,0", "a.sb,Img 1,1,0x50,0", ",Janus,2,0x0B,0",
                              ",Data 2,0,0x1A,0", "c.sb,Img 3,1,0x70,0"});
    auto dev = rig.Device();
    // The lists exist without an Open; they come from the table, not from the player, which has no
    // drive 0x1A.
    ASSERT_EQ(dev->SystemDriveCount(), 3);
    ASSERT_EQ(dev->DataDriveCount(), 2);
    ASSERT_EQ(dev->HiddenDriveCount(), 1);
    EXPECT_EQ(dev->VolumeCount(), 2);
    struct Expect {
        const CKvDrive* drive;
        std::uint8_t index;
        std::uint8_t tag;
    } expected[] = {
        {dev->SystemDrive(0), 0, 0x60}, {dev->SystemDrive(1), 2, 0x50}, {dev->SystemDrive(2), 5, 0x70},
        {dev->DataDrive(0), 1, 0x0A},   {dev->DataDrive(1), 4, 0x1A},   {dev->HiddenDrive(0), 3, 0x0B},
    };
    for (const Expect& e : expected) {
        EXPECT_EQ(e.drive->GetIndex(), e.index);
        EXPECT_EQ(e.drive->GetTag(), e.tag) << int(e.index);
    }
    // The wanted table: first image, first data drive, hidden, other images, last data drive.
    std::vector<std::pair<int, int>> typeAndTag;
    for (const KvAllocationEntry& e : dev->DesiredAllocation().entries)
        typeAndTag.emplace_back(e.type, e.tag);
    // Row order does not decide the first image: 0x50 leads although 0x60 stands two rows above
    // it.
    EXPECT_EQ(typeAndTag,
              (std::vector<std::pair<int, int>>{{1, 0x50}, {0, 0x0A}, {2, 0x0B}, {1, 0x60}, {1, 0x70}, {0, 0x1A}}));
}

TEST(MscOpen, TransportExistsOnlyOnSupportedSystems) {
    for (int osClass : {2, 3, 4, 5, 6, 7, 8, 9, 10}) {
        MscRig rig;
        rig.Make(FirstDrives(6));
        WriteBytes("firmware.sb", FirmwareBytes(1000));
        auto dev = rig.Device(osClass);
        const bool supported = osClass == 2 || osClass == 3 || osClass == 4 || osClass == 7 || osClass == 9;
        // An unsupported class is already known once the device is constructed, and Open repeats
        // the same -27 without reading a version, so the protocol stays 0.
        EXPECT_EQ(dev->GetLastError(), supported ? 0 : -27) << osClass;
        EXPECT_EQ(dev->Open(1), supported ? 0 : -27) << osClass;
        EXPECT_EQ(dev->GetProtocolMajor(), supported ? 4 : 0) << osClass;
    }
}

TEST(MscOpen, VersionsComeFromTheDeviceAndTheImages) {
    MscRig rig;
    sim::PlayerState state = FirstDrives(6);
    state.drives[0].product = {1, 2, 3};
    state.drives[4].component = {4, 5, 6};
    rig.Make(state);
    WriteBytes("firmware.sb", FirmwareBytes(1000));
    auto dev = rig.Device();
    ASSERT_EQ(dev->Open(1), 0);
    // The product version is that of the first image's drive (tag 0x50).
    EXPECT_EQ(dev->CurrentProductVersion().ToString(), "001.002.003");
    auto current = dev->GetSystemDriveVersions(false);
    ASSERT_TRUE(current);
    ASSERT_EQ(current->GetCount(), 3u);
    // The versions follow the table's system drives 0x50, 0x60, 0x70. Position 1 is therefore
    // 0x60, which is drives[4] on the player, with component version 4.5.6.
    EXPECT_EQ(current->GetAt(1)->ToString(), "004.005.006");

    // Erased media: nothing is read from the device.
    ASSERT_EQ(dev->EraseLogicalMedia(0), 0);
    ASSERT_EQ(dev->Open(1), -22);  // the player now reports its media uninitialised
}

TEST(MscOpen, MissingFirmwareFileIsNamedInTheErrorReport) {
    MscRig rig;
    rig.Make(FirstDrives(6));
    auto dev = rig.Device();
    EXPECT_EQ(dev->Open(1), -11);
    EXPECT_NE(dev->GetDriveLetter(), 0);  // the player itself was found
    // The first system drive's entry, not the hidden drive without a file
    // that was bound after it.
    EXPECT_EQ(rig.updater->Error().ComponentIndex(), 3);
    // Row 3 of the delivered table is the first with a file name; rows 0 to 2 are the data drive
    // and two hidden drives. The error text takes its file name from that row.
    std::string text, details;
    rig.resource->BuildErrorText(-11, text, details, false);
    EXPECT_EQ(text, "Unable to open firmware.sb firmware file.");
}

TEST(MscOpen, UpdaterVersionNeedsTheUpdaterDrive) {
    MscRig rig;
    sim::PlayerState state = FirstDrives(6);
    rig.Make(state);
    WriteBytes("firmware.sb", FirmwareBytes(1000));
    auto dev = rig.Device();
    ASSERT_EQ(dev->Open(1), 0);
    CKvVersionInfo version;
    EXPECT_EQ(dev->GetUpdaterComponentVersion(version), -48);

    // The state is read again so that changes made since Make are kept when it is written back.
    state = rig.State();
    state.drives[5].tag = 0xFE;
    state.drives[5].component = {2, 0, 7};
    rig.SetState(state);
    // No second Open is needed: the drive tagged 0xFE is found as soon as the player has it.
    EXPECT_EQ(dev->GetUpdaterComponentVersion(version), 0);
    EXPECT_EQ(version.ToString(), "002.000.007");
}

}  // namespace
