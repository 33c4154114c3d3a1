// The device search on the virtual bus, road by road, with the search's log
// compared line by line and the clock's pauses checked: no player, a player
// already in a mode that takes firmware, the roads through recovery and HID
// mode from hostlink, MTP, limited and recovery mode, MTP resets to updater
// mode on 62xx, a reset that does not take under SDK5, the drive mask, and
// cancelling every kind of wait.

#include "updater/device/tests/search_rig.h"

#include <algorithm>

namespace hvx::updater {
namespace {

using sim::PlayerMode;
using testing::SearchRig;
using Lines = std::vector<std::string>;

const char* kLooking = "Looking for any QRNX MSC, MTP, HID, or Recovery device.";
const char* kReady = "The device should now be in a mode that supports updating.";
const char* kNotFound = "Failed to find QRNX device connected.";
const char* kResetRec = "Trying to Reset To Recovery.";
const char* kMsc42 = "Sending ResetToRecovery(0x42) cmd to MSC device. (PASS)";
const char* kWaitBoot = "Waiting for a Player Recovery Class device or a HID device...";
const char* kFoundRec = "Found Player Recovery Class device.";
const char* kDownRec = "Downloading firmware to a Player Recovery Class device...";
const char* kDone = "  Done. (PASS)";
const char* kWaitDrive = "Waitng for up to 2 minutes for a new Drive to mount...";
const char* kMounted = "A new Drive mounted. Wait 10 seconds for it to stablize...";
const char* kWaitUpd = "Waiting for an UPDATER MSC device...";
const char* kFoundUpd = "Found Updater MSC device.";

// The lines of a download to the recovery ROM up to the updater drive.
Lines RecoveryDownloadToUpdater() { return {kDownRec, kDone, kWaitDrive, kMounted, kWaitUpd, kFoundUpd, kReady}; }

Lines Join(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

long long Count(const std::vector<long long>& v, long long x) { return std::count(v.begin(), v.end(), x); }

TEST(SearchRoads, NoPlayer) {
    SearchRig r;
    r.Updater({});
    EXPECT_EQ(r.U().FindAndPrepareDevice(1), 0);
    EXPECT_EQ(r.SearchLines(), (Lines{kLooking, kNotFound}));
    EXPECT_EQ(r.U().Mode(), DeviceMode::None);
    EXPECT_TRUE(r.clock.sleeps.empty());
}

TEST(SearchRoads, PlayerAlreadyTakingFirmware) {
    struct Case {
        PlayerMode mode;
        int interactive;
        int forceRecovery;
        const char* found;
        DeviceMode result;
    };
    for (const Case& c : {Case{PlayerMode::Updater, 1, 1, "Found Updater MSC device.", DeviceMode::UpdaterMsc},
                          Case{PlayerMode::Hostlink, 1, 1, "Found Hostlink MSC device.", DeviceMode::HostlinkMsc},
                          Case{PlayerMode::Hostlink, 0, 0, "Found Hostlink MSC device.", DeviceMode::HostlinkMsc}}) {
        SCOPED_TRACE(c.found + std::string(" interactive ") + std::to_string(c.interactive));
        SearchRig r;
        SearchRig::Options o;
        o.forceRecovery = c.forceRecovery;
        r.Make(c.mode, {}, o);
        EXPECT_EQ(r.U().FindAndPrepareDevice(c.interactive), 0);
        EXPECT_EQ(r.SearchLines(),
                  (Lines{kLooking, c.found,
                         "Found an UPDATER MSC device or a Hostlink MSC device that supports updating cmds."}));
        EXPECT_EQ(r.U().Mode(), c.result);
        EXPECT_EQ(r.Mode(), sim::player_mode_name(c.mode)) << "no reset";
        EXPECT_STREQ(DeviceModeText(r.U().Mode()), c.result == DeviceMode::UpdaterMsc ? "UPD" : "MSC");
    }
}

TEST(SearchRoads, HostlinkForcedIntoRecoveryThenUpdater) {
    SearchRig r;
    r.Make(PlayerMode::Hostlink);
    EXPECT_EQ(r.U().FindAndPrepareDevice(0), 0);
    EXPECT_EQ(r.SearchLines(), Join({{kLooking, "Found Hostlink MSC device.", kResetRec, kMsc42, kWaitBoot, kFoundRec},
                                     RecoveryDownloadToUpdater()}));
    EXPECT_EQ(r.Mode(), "updater");
    EXPECT_NE(r.Delivered().find("result=started"), std::string::npos) << r.Delivered();
    EXPECT_EQ(r.U().Mode(), DeviceMode::UpdaterMsc);
    // 1.5 s after the reset, the drive there before the wait began, ten settling seconds.
    EXPECT_EQ(r.clock.sleeps, (std::vector<long long>{1500, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000}));
    EXPECT_EQ(r.progress.calls.front(), "op 77 10");
}

TEST(SearchRoads, PlayerInRecoveryAtTheStart) {
    SearchRig r;
    r.Make(PlayerMode::Recovery);
    EXPECT_EQ(r.U().FindAndPrepareDevice(1), 0);
    // The first round's MTP search closes the ROM device; it is found again.
    EXPECT_EQ(r.SearchLines(), Join({{kLooking, kFoundRec, kFoundRec}, RecoveryDownloadToUpdater()}));
    EXPECT_EQ(r.progress.calls.back(), "op 1 0");
    EXPECT_EQ(r.progress.keepAlives[1], 10) << "every settling second keeps the window alive";
}

TEST(SearchRoads, MtpResetToUpdaterOn62xx) {
    struct Case {
        std::uint16_t deviceRevision;  // the PC's image is 1.2.3
        Lines lines;
        const char* mode;
    };
    const char* version = "Sending GetUpdaterNandVersion(0x97F5, drvTag:0xFE) cmd to MTP device. (PASS) ver: 12";
    const Case cases[] = {
        {3,
         {kLooking, "Found MTP device.", "Trying to ResetToUpdater mode on 62xx.", std::string(version) + "3",
          "Sending ResetToUpdater(0x97F4) cmd to MTP device. (PASS)", "Waiting for a UPDATER MSC device...", kFoundUpd,
          kReady},
         "updater"},
        // The PC's updater is newer: -5, and the player goes through recovery mode.
        {2,
         Join({{kLooking, "Found MTP device.", "Trying to ResetToUpdater mode on 62xx.", std::string(version) + "2",
                kResetRec, "Sending ResetToRecovery(0x97F3) cmd to MTP device. (PASS)", kWaitBoot, kFoundRec},
               RecoveryDownloadToUpdater()}),
         "updater"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceRevision);
        SearchRig r;
        sim::PlayerState s;
        SearchRig::Options o;
        o.forceRecovery = 0;
        o.sdk = "SDK3.20";
        r.Make(PlayerMode::Mtp, {}, o);
        auto st = *r.bus.player_state("p");
        st.drives[4].tag = 0xFE;
        st.drives[4].component = {1, 2, c.deviceRevision};
        ASSERT_EQ(r.bus.write_player_state("p", st), "");
        EXPECT_EQ(r.U().FindAndPrepareDevice(0), 0);
        EXPECT_EQ(r.SearchLines(), c.lines);
        EXPECT_EQ(r.Mode(), c.mode);
    }
}

// An MTP player is reset into recovery mode and comes back as the updater
// drive. A limited one (protocol 2) refuses the reset: its boot manager is
// not erased (the updater would come back as a limited device whose drives
// the update cannot reach, leaving the player in recovery mode), and the
// search ends with -60, the steps to put it into recovery mode by hand.
TEST(SearchRoads, MtpIsRecoveredInteractivelyAndLimitedIsLeftAsItIs) {
    struct Case {
        PlayerMode mode;
        std::uint8_t protocol;
        Lines lines;
        int result;
        const char* after;  // the mode the player is in afterwards
    };
    const Case cases[] = {
        {PlayerMode::Mtp, 4,
         Join({{kLooking, "Found MTP device.", "Found MTP device.", kResetRec,
                "Sending ResetToRecovery(0x97F3) cmd to MTP device. (PASS)", kWaitBoot, kFoundRec},
               RecoveryDownloadToUpdater()}),
         0, "updater"},
        {PlayerMode::Hostlink, 2,
         {kLooking, "Found Limited MSC device (SDK2.6xx).", "Found Limited MSC device (SDK2.6xx).", kResetRec,
          "Sending ResetToRecovery(0x42) cmd to MSC device. (FAIL)",
          "The Limited MSC device (SDK2.6xx) refused the reset to recovery mode: its boot manager is not erased and "
          "nothing was changed.",
          "ERROR! Failed to InitializeDeviceInterface(). error: 0xFFFFFFC4(-60)"},
         -60, "hostlink"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sim::player_mode_name(c.mode));
        SearchRig r;
        sim::PlayerState s;
        s.protocol_major = c.protocol;
        r.Make(c.mode, {}, {}, s);
        r.clock.cancelAfterMs = 60'000;
        EXPECT_EQ(r.U().FindAndPrepareDevice(1), c.result);
        EXPECT_EQ(r.SearchLines(), c.lines);
        EXPECT_EQ(r.Mode(), c.after);
    }
}

TEST(SearchRoads, HidResetThatDoesNotTakeUnderSdk5) {
    SearchRig r;
    r.Make(PlayerMode::Hostlink, {{"rom", "hid"}, {"ignore_resets", "1"}, {"hid_report_length", "1025"}});
    EXPECT_EQ(r.U().FindAndPrepareDevice(0), 0);
    EXPECT_EQ(r.SearchLines(),
              (Lines{kLooking, "Found Hostlink MSC device.", kResetRec, kMsc42, kWaitBoot,
                     "FAILED ResetToRecovery. Trying again...", "Found Hostlink MSC device.", kResetRec, kMsc42,
                     kWaitBoot, "Found HID device.", "Downloading firmware to a HID device...", kDone, kWaitDrive,
                     kMounted, kWaitUpd, kFoundUpd, kReady}));
    EXPECT_NE(r.Delivered().find("via=hid"), std::string::npos);
    EXPECT_EQ(Count(r.clock.sleeps, 2000), 1);
    EXPECT_EQ(Count(r.clock.sleeps, 5000), 1);
}

TEST(SearchRoads, WithoutSdk5AMissingHidDeviceIsWaitedFor) {
    SearchRig r;
    SearchRig::Options o;
    o.sdk = "SDK6.10";
    r.Make(PlayerMode::Hostlink, {{"rom", "hid"}, {"never_return", "1"}}, o);
    // The waiting rounds do not pause: Close is pressed during the fifth search.
    int searches = 0;
    r.progress.onRefresh = [&] {
        if (++searches == 5)
            r.cancel.set();
    };
    EXPECT_EQ(r.U().FindAndPrepareDevice(0), 0);
    EXPECT_EQ(r.SearchLines(), (Lines{kLooking, "Found Hostlink MSC device.", kResetRec, kMsc42, kWaitBoot, kNotFound}));
    EXPECT_EQ(searches, 6) << "it kept searching until cancelled (and refreshed once more at the end)";
}

TEST(SearchRoads, DriveMaskChangingDuringTheWait) {
    SearchRig r;
    // Away for long after the image starts: it arrives during the first poll.
    r.Make(PlayerMode::Recovery, {{"return_delay_ms", "600000"}});
    r.clock.onSleep = [&](long long ms) {
        if (ms != 500)
            return;
        auto d = r.bus.find("p")->description;
        if (d.extra.count("absent_until")) {
            d.extra.erase("absent_until");
            std::ofstream(r.bus.plugged_file("p")) << d.to_text();
        }
    };
    EXPECT_EQ(r.U().FindAndPrepareDevice(1), 0);
    EXPECT_EQ(r.SearchLines(), Join({{kLooking, kFoundRec, kFoundRec}, RecoveryDownloadToUpdater()}));
    EXPECT_EQ(Count(r.clock.sleeps, 500), 1);
    EXPECT_EQ(Count(r.clock.sleeps, 1000), 10);
}

TEST(SearchRoads, NoDriveAfterThreeMinutes) {
    SearchRig r;
    r.Make(PlayerMode::Recovery, {{"return_delay_ms", "600000"}});
    EXPECT_EQ(r.U().FindAndPrepareDevice(1), 0);
    EXPECT_EQ(r.SearchLines(), (Lines{kLooking, kFoundRec, kFoundRec, kDownRec, kDone, kWaitDrive,
                                      "No drive showed up after 3 minutes, so quit waiting.", kWaitUpd, kNotFound}));
    EXPECT_EQ(Count(r.clock.sleeps, 500), 361) << "polled every half second for just over 180 seconds";
}

TEST(SearchRoads, CancelDuringEachWait) {
    struct Case {
        const char* what;
        PlayerMode mode;
        std::map<std::string, std::string> keys;
        int interactive;
        long long cancelAt;  // the pause (duration) during which Close is pressed
        int nth;
        Lines tail;  // the lines after the last common one
        int result = 0;
    };
    const Case cases[] = {
        {"drive wait", PlayerMode::Recovery, {{"return_delay_ms", "600000"}}, 1, 500, 1,
         {kWaitDrive, "Quit waiting for a new Drive to mount.", kWaitUpd, kNotFound}},
        {"settling", PlayerMode::Recovery, {}, 1, 1000, 3,
         {kWaitDrive, kMounted, "Quit waiting for Drive to stablize.", kWaitUpd, kNotFound}},
        {"after a reset from MTP", PlayerMode::Mtp, {{"never_return", "1"}}, 1, 1000, 1,
         {kResetRec, "Sending ResetToRecovery(0x97F3) cmd to MTP device. (PASS)", kWaitBoot, kNotFound}},
        // The search ends with the result of its last poll.
        {"polls after a reset from MTP", PlayerMode::Mtp, {{"never_return", "1"}}, 1, 1000, 7,
         {kResetRec, "Sending ResetToRecovery(0x97F3) cmd to MTP device. (PASS)", kWaitBoot,
          "ERROR! Failed to InitializeDeviceInterface(). error: 0xFFFFFFBA(-70)"},
         -70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchRig r;
        r.Make(c.mode, c.keys);
        int seen = 0;
        r.clock.onSleep = [&](long long ms) {
            if (ms == c.cancelAt && ++seen == c.nth)
                r.cancel.set();
        };
        EXPECT_EQ(r.U().FindAndPrepareDevice(c.interactive), c.result);
        Lines lines = r.SearchLines();
        ASSERT_GE(lines.size(), c.tail.size());
        EXPECT_EQ(Lines(lines.end() - c.tail.size(), lines.end()), c.tail);
    }
}

TEST(SearchRoads, NoUpdaterImageResetsNoPlayer) {
    // The delivered configuration forces recovery mode; without the updater
    // image the player is left in its mode.
    SearchRig r;
    SearchRig::Options o;
    o.updaterImage = false;
    r.Make(PlayerMode::Hostlink, {}, o);
    EXPECT_EQ(r.U().FindAndPrepareDevice(0), 0);
    EXPECT_EQ(r.SearchLines(),
              (Lines{kLooking,
                     "No updater image to download (\"updater.sb\" cannot be opened): no player will be reset into "
                     "recovery mode.",
                     "Found Hostlink MSC device."}));
    EXPECT_EQ(r.Mode(), "hostlink");

    // A player already in its ROM: -11 ends the search.
    SearchRig rom;
    rom.Make(PlayerMode::Recovery, {}, o);
    EXPECT_EQ(rom.U().FindAndPrepareDevice(1), -11);
    EXPECT_EQ(rom.SearchLines().back(), "ERROR! Failed to InitializeDeviceInterface(). error: 0xFFFFFFF5(-11)");
}

TEST(SearchRoads, PassThroughsWithoutADevice) {
    SearchRig r;
    r.Updater({});
    std::uint8_t major = 0;
    char letter = 0;
    int steps = 0;
    CKvVersionInfo v;
    EXPECT_EQ(r.U().GetProtocolVersionMajor(major), -26);
    EXPECT_EQ(r.U().GetProtocolVersionMinor(major), -26);
    EXPECT_EQ(r.U().GetDataDriveLetter(letter), -26);
    EXPECT_EQ(r.U().GetDeviceVersion(v), -26);
    EXPECT_EQ(r.U().LockDrives(), -26);
    EXPECT_EQ(r.U().UnlockDrives(), -26);
    EXPECT_EQ(r.U().GetProgressSteps(1, steps), -26);
    EXPECT_EQ(r.U().ChipReset(), -26);
    r.U().ReleaseDrives();
    EXPECT_FALSE(r.U().IsDeviceOpen());
    for (DeviceMode m : {DeviceMode::None, DeviceMode::Recovery, DeviceMode::Mtp, DeviceMode::HostlinkMsc,
                         DeviceMode::LimitedMsc, DeviceMode::UpdaterMsc, DeviceMode::Hid})
        EXPECT_EQ(std::string(DeviceModeText(m)),
                  (std::vector<std::string>{"", "RCV", "MTP", "MSC", "LIM", "UPD", "HID"})[static_cast<int>(m)]);
}

}  // namespace
}  // namespace hvx::updater
