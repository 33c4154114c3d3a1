/*
 * Checks CKvScsi_Nt against an in-memory bus of fake drives: how it finds the player, sends
 * commands and turns failures into result codes, log lines and error details. Tests put FakePlayer
 * objects into the bus by letter or physical number, let scsi search and open, then send command
 * objects to it. What reached a drive is read back from the player's received log, which copies of
 * a FakePlayer share. A letter search leaves only the letter behind and needs OpenVolume or a
 * first command to get a handle, whereas a physical drive search keeps its handle open.
 */
#include "updater/app/kv_progress.h"
#include "updater/device/kv_ddi_api_all.h"
#include "updater/device/kv_scsi.h"
#include "updater/device/tests/scsi_fakes.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace hvx::updater;
using namespace hvx::updater::testing;
using PlatformDriveType = hvx::platform::DriveType;

namespace {

// Only keepAlives is atomic, because the releasing thread in the keep-alive test polls it during a
// command. lastValue is read once that command has returned and the thread has been joined.
class CountingProgress : public CKvProgress {
public:
    void SetTotalSteps(int) override {}
    void SetOperation(int, int) override {}
    void KeepAlive(int value) override {
        ++keepAlives;
        lastValue = value;
    }
    void StepIt() override {}
    void RefreshDeviceInfo() override {}
    std::atomic<int> keepAlives{0};  // watched from another thread
    // Starts at -1 so that a later 0 proves KeepAlive was really called with 0.
    int lastValue = -1;
};

class Transport : public ::testing::Test {
protected:
    // Without a pause the tests that use up all ten attempts run at once.
    void SetUp() override { scsi.SetRetryPause(std::chrono::milliseconds(0)); }

    // Opens the fake at letter `letter` as the current volume.
    void OpenAt(char letter, FakePlayer player = {}) {
        bus.letters_[letter].player = std::move(player);
        // The search closes each volume it tried, so OpenVolume has to follow before a handle is
        // held.
        ASSERT_EQ(scsi.OpenByDriveLetter(0, 0), 0);
        ASSERT_EQ(scsi.OpenVolume(), 0);
    }

    UpdaterRig rig;
    FakeBus bus;
    // Must stay the last member: it is built from pointers to rig's updater and to bus, and
    // members are destroyed in reverse order, so both outlive it.
    CKvScsi_Nt scsi{rig.updater.get(), &bus, &bus};
};

TEST_F(Transport, SearchSkipsWhatIsNotThePlayer) {
    FakePlayer optical;
    optical.peripheral = 5;
    FakePlayer other;
    other.product = "Other Thing";
    FakePlayer player;
    bus.letters_['A'] = {PlatformDriveType::Removable, player};  // never looked at
    bus.letters_['C'] = {PlatformDriveType::Fixed, player};
    bus.letters_['D'] = {PlatformDriveType::Removable, optical};
    bus.letters_['E'] = {PlatformDriveType::Removable, other};
    bus.letters_['F'] = {PlatformDriveType::Removable, player, false};  // cannot be opened
    bus.letters_['G'] = {PlatformDriveType::Removable, player};

    EXPECT_EQ(scsi.OpenByDriveLetter(0, 0), 0);
    EXPECT_EQ(scsi.GetDriveLetter(), 'G');
    EXPECT_EQ(scsi.GetProtocolMajor(), 4);
    EXPECT_EQ(scsi.GetProtocolVersion(), 4);
    EXPECT_EQ(scsi.GetProtocolMinor(), 1);
    EXPECT_FALSE(scsi.IsOpen());  // the search closes what it opened
    // F is listed although it could not be opened, so the list records attempts. A is missing
    // because of its letter alone, as its type and player equal those of G; C is missing because
    // it is a fixed drive.
    EXPECT_EQ(bus.opened, (std::vector<char>{'D', 'E', 'F', 'G'}));
    // The optical drive got its INQUIRY and nothing else.
    EXPECT_EQ(bus.letters_['D'].player.received->size(), 1u);
}

TEST_F(Transport, SearchOutcomes) {
    // index counts matching drives from zero, so 1 means the second match. A letter of 0 means
    // none was kept; the limited player fails with -68 yet still leaves its letter set.
    struct Case {
        const char* what;
        std::function<void(FakePlayer&)> change;
        int index;
        int mode;
        bool acceptUninitialised;
        int result;
        char letter;
    };
    const Case cases[] = {
        {"player", [](FakePlayer&) {}, 0, 0, false, 0, 'E'},
        {"second player", [](FakePlayer&) {}, 1, 0, false, 0, 'F'},
        {"third player (none)", [](FakePlayer&) {}, 2, 0, false, -22, 0},
        {"limited player", [](FakePlayer& p) { p.protocolMajor = 2; }, 0, 0, false, -68, 'E'},
        {"uninitialised media", [](FakePlayer& p) { p.mediaInitialised = false; }, 0, 0, false, -22, 0},
        {"uninitialised media accepted", [](FakePlayer& p) { p.mediaInitialised = false; }, 0, 0, true, 0, 'E'},
        {"lower-case identification", [](FakePlayer& p) { p.vendor = "ORVANE"; p.product = "sdk device"; }, 0, 0,
         false, 0, 'E'},
        {"wrong USB vendor", [](FakePlayer& p) { p.usb = hvx::platform::UsbIdentity{0x1234, 0xA010}; }, 0, 0, false,
         -22, 0},
        {"second USB product id", [](FakePlayer& p) { p.usb = hvx::platform::UsbIdentity{0x2A7B, 0x8000}; }, 0, 0,
         false, 0, 'E'},
        {"not a USB disk", [](FakePlayer& p) { p.usb.reset(); }, 0, 0, false, -22, 0},
        {"normal player in updater mode", [](FakePlayer&) {}, 0, 1, false, -22, 0},
        {"updater firmware, no USB check",
         [](FakePlayer& p) {
             p.vendor = "_Generic";
             // Padded to the 16 characters of the INQUIRY product field, so the comparison has to
             // cope with trailing blanks.
             p.product = "MSC Recovery    ";
             p.usb.reset();
         },
         0, 1, false, 0, 'E'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Hides the fixture's bus, and scsi below does the same, so no drive, letter or setting
        // carries over from the previous case.
        FakeBus bus;
        FakePlayer player;
        c.change(player);
        bus.letters_['E'].player = player;
        // F gets the same change as E. A case that rules out E therefore rules out F too and ends
        // in -22 instead of moving on to F.
        FakePlayer second = player;
        // A copied player would share E's log, so F is given one of its own.
        second.received = std::make_shared<std::vector<std::vector<std::uint8_t>>>();
        bus.letters_['F'].player = second;
        CKvScsi_Nt scsi(rig.updater.get(), &bus, &bus);
        scsi.SetAcceptUninitializedMedia(c.acceptUninitialised);
        EXPECT_EQ(scsi.OpenByDriveLetter(c.index, c.mode), c.result);
        EXPECT_EQ(scsi.GetDriveLetter(), c.letter);
    }
}

TEST_F(Transport, PhysicalDriveSearchCountsMatchesAndKeepsTheHandle) {
    FakePlayer player;
    FakePlayer optical;
    optical.peripheral = 5;
    FakePlayer disk;
    disk.vendor = "ATA";
    disk.product = "Disk";
    bus.physical_[0] = {PlatformDriveType::Fixed, disk};
    bus.physical_[2] = {PlatformDriveType::Removable, optical};
    bus.physical_[3] = {PlatformDriveType::Removable, player};
    FakePlayer second;
    bus.physical_[7] = {PlatformDriveType::Removable, second};

    // Drive 3 is match 0 and drive 7 is match 1; the ATA disk at 0 and the optical drive at 2 do
    // not count. Index 2 below therefore finds nothing.
    EXPECT_EQ(scsi.OpenByPhysicalDrive(1, 0), 0);
    EXPECT_TRUE(scsi.IsOpen());
    // The handle is the second player's: a command goes there.
    CKvChipReset reset;
    EXPECT_EQ(scsi.SendCommand(reset), 0);
    // The bus holds a copy of second, but both write to the same log, so the command can be seen
    // here.
    EXPECT_EQ(second.received->back()[1], 0x31);
    EXPECT_EQ(scsi.OpenByPhysicalDrive(2, 0), -22);
}

TEST_F(Transport, CommandsAreLoggedAndAnswersHandedBack) {
    FakePlayer player;
    player.other = [](hvx::platform::ScsiCommand& command) {
        auto result = Good();
        if (command.cdb[0] == 0xC0 && command.cdb[1] == 0x05) {
            // A table of one entry in a 222-byte room: the rest stays unsent.
            std::vector<std::uint8_t> answer = {0, 1, 0, 1, 0x50, 0, 0, 0, 0, 0, 0, 2, 0};
            std::copy(answer.begin(), answer.end(), command.data.begin());
            // 222 - 13 leaves a residual of 209, from which the sender gets the response length of
            // 13 checked below. The entry's size is the last four bytes, 00 00 02 00, high byte
            // first: 0x200.
            result.residual = command.data.size() - answer.size();
        }
        return result;
    };
    OpenAt('E', player);
    // Drops what opening logged, so that the list below can be compared whole, order and count
    // included.
    rig.logger.lines.clear();

    CKvGetLogicalTable table;
    ASSERT_EQ(scsi.SendCommand(table), 0);
    EXPECT_EQ(table.ResponseLength(), 13u);
    ASSERT_EQ(table.Table().entries.size(), 1u);
    EXPECT_EQ(table.Table().entries[0].size, 0x200u);

    CKvEraseLogicalDrive erase(3);
    ASSERT_EQ(scsi.SendCommand(erase), 0);
    CKvScsiInquiry inquiry;
    ASSERT_EQ(scsi.SendCommand(inquiry), 0);
    CKvInitializeJanus janus;
    ASSERT_EQ(scsi.SendCommand(janus), 0);

    // Vendor commands are logged with the second CDB byte as their number, plus direction and
    // type; INQUIRY shows its opcode and no type. The last command has a timeout of 600 seconds
    // instead of 120.
    EXPECT_EQ(rig.logger.lines,
              (std::vector<std::string>{
                  "    Sending Vendor-Specific SCSI Read cmd: 0x05(5), type: 0x14(20), timeout: 120 seconds.",
                  "    Sending Vendor-Specific SCSI Write cmd: 0x2f(47), type: 0x03(3), timeout: 120 seconds.",
                  "    Sending Formal SCSI cmd: 0x12(18), timeout: 120 seconds.",
                  "    Sending Vendor-Specific SCSI Write cmd: 0x41(65), type: 0x00(0), timeout: 600 seconds.",
              }));
}

TEST_F(Transport, CommandThatFailedConstructionIsNotSent) {
    OpenAt('E');
    // Opening has already sent commands, so the count is compared with this value and not with
    // zero.
    auto before = bus.letters_['E'].player.received->size();
    CKvGetLogicalMediaInfo media(3);
    EXPECT_EQ(scsi.SendCommand(media), -8);
    // One sector of 512 bytes is announced but 513 bytes are passed. SendCommand returns the error
    // the constructor stored.
    CKvWriteLogicalDriveSector tooMuch(0, 0, 1, 512, std::vector<std::uint8_t>(513));
    EXPECT_EQ(scsi.SendCommand(tooMuch), -10);
    EXPECT_EQ(bus.letters_['E'].player.received->size(), before);
}

TEST_F(Transport, RefusedCommandsReportTheirSense) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> sense;
        std::string text;
    };
    // Fixed-format sense with key 5. Its length byte at offset 7 stays 0, yet 18 bytes are
    // expected back below, so the size does not come from that byte.
    std::vector<std::uint8_t> illegal(18, 0);
    illegal[0] = 0x70;
    illegal[2] = 0x05;
    illegal[12] = 0x24;
    std::vector<std::uint8_t> unknownDeviceCode = DeviceSense(0x7FFF);
    // A device code sits in bytes 12 and 13 under sense key 9: 0x7FFF appears as 7F FF. Only a
    // code found in the map gives a text; the other cases put the raw bytes, after a line break,
    // into the extra text.
    const Case cases[] = {
        {"device code through the sense map", DeviceSense(0x301),
         "Device reported - nand error, write physical sector program failed"},
        {"device code the map lacks", unknownDeviceCode,
         "\n70 00 09 00 00 00 00 0A 00 00 00 00 7F FF 00 00 00 00"},
        {"other sense key", illegal, "\n70 00 05 00 00 00 00 00 00 00 00 00 24 00 00 00 00 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlayer player;
        player.other = [sense = c.sense](hvx::platform::ScsiCommand&) { return CheckCondition(sense); };
        bus.letters_.clear();
        OpenAt('E', player);
        rig.logger.lines.clear();
        rig.updater->Error().Clear();

        CKvEraseLogicalDrive erase(1);
        EXPECT_EQ(scsi.SendCommand(erase), -23);
        EXPECT_EQ(rig.updater->Error().Code(), -23);
        EXPECT_EQ(rig.updater->Error().ObjectName(), "CKvScsi_Nt");
        EXPECT_EQ(rig.updater->Error().ExtraText(), c.text);
        ASSERT_NE(scsi.GetSenseArray(), nullptr);
        EXPECT_EQ(scsi.GetSenseArray()->GetSize(), 18u);
        ASSERT_EQ(rig.logger.lines.size(), 2u);
        std::string dump = " 70 00 " + std::string(c.sense[2] == 9 ? "09" : "05");
        // rfind with position 0 tests for a prefix, so only the first three sense bytes are
        // compared here.
        EXPECT_EQ(rig.logger.lines[1].rfind("     SCSI SENSE ERROR! data:" + dump, 0), 0u) << rig.logger.lines[1];
    }
}

TEST_F(Transport, TransportFailureIsASystemError) {
    FakePlayer player;
    player.other = [](hvx::platform::ScsiCommand&) {
        hvx::platform::ScsiResult gone;
        gone.transport = hvx::platform::TransportResult::NoDevice;
        gone.os_error = ENODEV;
        return gone;
    };
    OpenAt('E', player);
    rig.logger.lines.clear();
    CKvChipReset reset;
    // A command that never got through gives -25, while one the device refused gives -23.
    EXPECT_EQ(scsi.SendCommand(reset), -25);
    EXPECT_EQ(rig.updater->Error().Code(), -25);
    EXPECT_EQ(rig.updater->Error().OsError(), ENODEV);
    EXPECT_EQ(scsi.GetLastOsError(), 0);  // handed on, the next call starts clean
    ASSERT_EQ(rig.logger.lines.size(), 2u);
    // ENODEV is 19, or 0x13, on Linux.
    EXPECT_EQ(rig.logger.lines[1], "     FAILED! error: 0x00000013(19)");
}

TEST_F(Transport, CommandWithoutAVolumeOpensTheCurrentLetterFirst) {
    bus.letters_['E'].player = FakePlayer{};
    ASSERT_EQ(scsi.OpenByDriveLetter(0, 0), 0);
    ASSERT_FALSE(scsi.IsOpen());
    CKvGetJanusStatus status;
    EXPECT_EQ(scsi.SendCommand(status), 0);
    EXPECT_TRUE(scsi.IsOpen());

    CKvScsi_Nt fresh(rig.updater.get(), &bus, &bus);  // no letter found yet
    // The bus still has a player at E, but SendCommand does not search by itself.
    EXPECT_EQ(fresh.SendCommand(status), -24);
}

TEST_F(Transport, TheCallerKeepsTheWindowAliveWhileACommandRuns) {
    CountingProgress progress;
    rig.updater->SetProgress(&progress);
    std::atomic<bool> release{false};
    FakePlayer player;
    // Has to run on another thread than KeepAlive: it blocks until three calls were counted. If
    // the sender stopped pumping, this test would hang rather than fail.
    player.other = [&](hvx::platform::ScsiCommand&) {
        // Held until the caller has been seen pumping.
        while (!release.load())
            std::this_thread::yield();
        return Good();
    };
    // Comes before the releasing thread exists, so opening must not reach the handler above, which
    // would wait forever.
    OpenAt('E', player);
    std::thread releaser([&] {
        while (progress.keepAlives < 3)
            std::this_thread::yield();
        release = true;
    });
    CKvChipReset reset;
    EXPECT_EQ(scsi.SendCommand(reset), 0);
    releaser.join();
    EXPECT_GE(progress.keepAlives, 3);
    EXPECT_EQ(progress.lastValue, 0);
    // progress is a local and dies before the fixture's updater, so the pointer is taken back
    // first.
    rig.updater->SetProgress(nullptr);
}

TEST_F(Transport, LockUnlockAndDismountRetryTenTimes) {
    // The member pointers choose which failure count to set and which call counter to read, so one
    // loop serves all three operations.
    struct Case {
        const char* what;
        std::function<int(CKvScsi_Nt&)> call;
        int FakeDisk::Failures::*failures;
        int FakeDisk::Failures::*calls;
        int error;
    };
    const Case cases[] = {
        {"lock", [](CKvScsi_Nt& s) { return s.LockVolume(); }, &FakeDisk::Failures::lock,
         &FakeDisk::Failures::lockCalls, -31},
        {"unlock", [](CKvScsi_Nt& s) { return s.UnlockVolume(); }, &FakeDisk::Failures::unlock,
         &FakeDisk::Failures::unlockCalls, -32},
        {"dismount", [](CKvScsi_Nt& s) { return s.Dismount(); }, &FakeDisk::Failures::dismount,
         &FakeDisk::Failures::dismountCalls, -40},
    };
    OpenAt('E');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A reference, so that resetting it changes the very counts the already opened disk uses.
        auto& f = *bus.failures;
        f = {};
        f.*c.failures = 9;  // the tenth attempt succeeds
        EXPECT_EQ(c.call(scsi), 0);
        EXPECT_EQ(f.*c.calls, 10);

        f = {};
        // With ten failures the last attempt fails too; the counter staying at 10 shows there is
        // no eleventh.
        f.*c.failures = 10;
        EXPECT_EQ(c.call(scsi), c.error);
        EXPECT_EQ(f.*c.calls, 10);
        EXPECT_EQ(rig.updater->Error().OsError(), EBUSY);
    }
    scsi.CloseVolume();
    EXPECT_EQ(scsi.LockVolume(), -31);  // nothing open
}

}  // namespace
