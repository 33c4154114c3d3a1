// The virtual player's modes and mode changes: downloads to its boot ROM as
// a recovery-class device and as a HID device (complete, short, corrupt,
// refused), its MTP vendor operations, and the faults a test can ask for.

#include "simulator/player_modes.h"
#include "simulator/player_mtp.h"
#include "simulator/player_rom.h"
#include "simulator/sim_folder.h"
#include "simulator/virtual_player.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace hvx::sim {
namespace {

// Each test gets its own scratch bus holding one player "p", and judges results by looking the
// player up on the bus again, not by asking the object it has just driven.
class PlayerModes : public ::testing::Test {
protected:
    // Call this first, since the other helpers need "p" to exist. The ASSERT inside ends only
    // make(), not the calling test.
    void make(PlayerMode mode, std::map<std::string, std::string> keys = {}) {
        SimFolder::CreateOptions o;
        o.description = with_mode(player_description(false), mode);
        // Without a delay the new mode can be read right after a reset.
        o.description.extra["return_delay_ms"] = "0";
        // Laid over last, so a test's keys win over what with_mode() has set.
        for (auto& [k, v] : keys)
            o.description.extra[k] = v;
        PlayerState s;
        s.media_bytes = 64ull << 20;
        o.player = s;
        ASSERT_EQ(bus.create("p", o), "");
    }
    // A fresh copy on every call: a description taken before a mode change still tells the old
    // mode, so pass now() anew to each operation.
    DeviceDescription now() { return bus.find("p")->description; }
    std::string mode() { return now().extra.at("mode"); }
    // Gives an empty string while there is no report. The tests search it for single entries, so
    // other text in it does not matter.
    std::string delivered() {
        std::ifstream file(bus.device_folder("p") / kDownloadReportFile);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Streams `image` to the recovery ROM in 4096-byte packets.
    PlayerRom::Take stream(const std::vector<std::uint8_t>& image) {
        // The ROM object lives only as long as this call, so callers look at the mode and the
        // report after the transfer has ended.
        PlayerRom rom(bus.root(), now());
        PlayerRom::Take last = PlayerRom::Take::Ok;
        // Stops at the first answer other than Ok. 10000 bytes go out as 4096, 4096 and 1808.
        for (std::size_t at = 0; at < image.size() && last == PlayerRom::Take::Ok; at += 4096)
            last = rom.write(std::span(image.data() + at, std::min<std::size_t>(4096, image.size() - at)));
        return last;
    }
    // The header takes 32 bytes, so L must be at least that. The image length n stands in it
    // twice: little-endian in bytes 9 to 12, big-endian in bytes 17 to 20. For 3000 (0x0BB8) bytes
    // 9 and 10 are B8 0B, and bytes 19 and 20 are 0B B8.
    std::vector<std::uint8_t> command_report(std::size_t L, std::uint32_t n) {
        std::vector<std::uint8_t> r(L, 0xDB);
        const std::uint8_t head[] = {1, 'B', 'L', 'T', 'C', 1, 0, 0, 0, std::uint8_t(n), std::uint8_t(n >> 8),
                                     std::uint8_t(n >> 16), std::uint8_t(n >> 24), 0, 0, 0, 2, std::uint8_t(n >> 24),
                                     std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)};
        std::copy(std::begin(head), std::end(head), r.begin());
        // Clears the rest of the header; from byte 32 on the 0xDB filling stays.
        std::fill(r.begin() + 21, r.begin() + 32, 0);
        return r;
    }

    // Must stay above `bus`, which is built from its path: members are initialized in the order
    // they are declared.
    hvx::testing::temp_folder dir;
    SimFolder bus{dir.path() / "bus"};
};

TEST_F(PlayerModes, RecoveryRomStartsACompleteImage) {
    make(PlayerMode::Recovery);
    EXPECT_TRUE(bus.plugged().empty()) << "a ROM is no disk";
    auto image = make_updater_image(10000);
    EXPECT_EQ(check_updater_image(image), "");
    EXPECT_EQ(stream(image), PlayerRom::Take::Ok);
    EXPECT_EQ(mode(), "updater");
    EXPECT_NE(delivered().find("result=started"), std::string::npos) << delivered();
    EXPECT_NE(delivered().find("bytes=10000"), std::string::npos);
    // The same player that was no disk in its ROM is listed once the updater runs.
    EXPECT_EQ(bus.plugged().size(), 1u);
}

TEST_F(PlayerModes, RecoveryRomKeepsWaitingAfterAShortOrCorruptImage) {
    make(PlayerMode::Recovery);
    auto image = make_updater_image(10000);
    // Two whole packets, so no packet looks odd by itself. The 10000 in the report can only come
    // from the image's own bytes, as nothing else tells the ROM how much to expect.
    stream(std::vector<std::uint8_t>(image.begin(), image.begin() + 8192));
    EXPECT_EQ(mode(), "recovery");
    EXPECT_NE(delivered().find("result=short: 8192 of 10000 bytes"), std::string::npos) << delivered();

    // One flipped bit in the second packet leaves the length right, so only the checksum can tell.
    // This download also shows that the short one before it left the ROM ready for another.
    image[5000] ^= 1;
    stream(image);
    EXPECT_EQ(mode(), "recovery");
    EXPECT_NE(delivered().find("result=corrupt: checksum mismatch"), std::string::npos) << delivered();
}

TEST_F(PlayerModes, HidRomChecksTheCommandReport) {
    for (std::size_t L : {65u, 1025u}) {
        SCOPED_TRACE(L);
        // Each report length needs a player still in its ROM, so every round has its own bus
        // instead of the fixture's.
        hvx::testing::temp_folder d;
        SimFolder b(d.path());
        SimFolder::CreateOptions o;
        o.description = with_mode(player_description(false), PlayerMode::Hid);
        o.description.extra["return_delay_ms"] = "0";
        o.description.extra["hid_report_length"] = std::to_string(L);
        ASSERT_EQ(b.create("p", o), "");
        auto image = make_updater_image(3000);
        PlayerRom rom(b.root(), b.find("p")->description);
        EXPECT_EQ(rom.write(std::vector<std::uint8_t>(L - 1, 0)), PlayerRom::Take::Refused) << "wrong length";
        auto bad = command_report(L, 3000);
        // Byte 20 is the lowest byte of the big-endian length: B8 becomes B9, which makes 3001
        // against 3000 in the little-endian copy. The good report after it is taken by the same
        // object, so a refusal does not end the session.
        bad[20] ^= 1;  // the big-endian length disagrees
        EXPECT_EQ(rom.write(bad), PlayerRom::Take::Refused);
        EXPECT_EQ(rom.write(command_report(L, 3000)), PlayerRom::Take::Ok);
        // Byte 0 is the report number, which leaves L - 1 bytes for the image. With L = 65 that
        // makes 47 reports, the last with 56 image bytes; with L = 1025 it makes 3, the last with
        // 952. The 0xFF left behind them is padding and must not spoil the image.
        for (std::size_t at = 0; at < image.size(); at += L - 1) {
            std::vector<std::uint8_t> r(L, 0xFF);
            r[0] = 2;
            std::copy_n(image.begin() + at, std::min(L - 1, image.size() - at), r.begin() + 1);
            ASSERT_EQ(rom.write(r), PlayerRom::Take::Ok);
        }
        EXPECT_EQ(b.find("p")->description.extra.at("mode"), "updater");
        // The player has left its ROM, so the object opened on the ROM finds it gone.
        EXPECT_EQ(rom.write(command_report(L, 3000)), PlayerRom::Take::Gone);
    }
}

TEST_F(PlayerModes, MtpOperations) {
    make(PlayerMode::Mtp, {{"firmware_mode", "mtp"}});
    auto s = *bus.player_state("p");
    s.drives[4].tag = 0xFE;  // keep the updater in a system drive
    s.drives[4].component = {2, 3, 4};
    ASSERT_EQ(bus.write_player_state("p", s), "");

    // The answer carries the version of the drive tagged 0xFE, as set above. The codes are the
    // standard MTP responses: 0x2001 is OK, 0x2005 operation not supported, 0x2006 parameter not
    // supported.
    MtpReply v = mtp_operation(bus.root(), now(), 0x97F5, {0xFE, 7});
    EXPECT_EQ(v.code, 0x2001);
    EXPECT_EQ(v.params, (std::vector<std::uint32_t>{2, 3, 4}));
    EXPECT_EQ(mtp_operation(bus.root(), now(), 0x97F5, {0x01, 7}).code, 0x2006);
    EXPECT_EQ(mtp_operation(bus.root(), now(), 0x9999, {}).code, 0x2005);
    EXPECT_EQ(mtp_operation(bus.root(), now(), 0x97F4, {1}).code, 0x2006);

    EXPECT_EQ(mtp_operation(bus.root(), now(), 0x97F1, {}).code, 0x2001);
    EXPECT_EQ(mode(), "mtp") << "a chip reset starts the firmware again";
    // The order matters: 0x97F1 comes before and after this operation, and only the second time
    // does the player end up in its ROM.
    EXPECT_EQ(mtp_operation(bus.root(), now(), 0x97F2, {}).code, 0x2001);
    EXPECT_EQ(mtp_operation(bus.root(), now(), 0x97F1, {}).code, 0x2001);
    EXPECT_EQ(mode(), "recovery") << "without its boot manager the chip stays in its ROM";
}

TEST_F(PlayerModes, MtpResetsChangeTheMode) {
    make(PlayerMode::Mtp, {{"rom", "hid"}});
    EXPECT_EQ(mtp_operation(bus.root(), now(), 0x97F3, {}).code, 0x2001);
    // The "rom" key picks which ROM a reset leads to; the test above sets none and lands in
    // "recovery".
    EXPECT_EQ(mode(), "hid");
    EXPECT_EQ(now().extra.at("usb_pid"), "6400");
}

TEST_F(PlayerModes, FaultsOnRequest) {
    // A reset that does not take: back as it was, once.
    make(PlayerMode::Hostlink, {{"ignore_resets", "1"}, {"rom", "hid"}});
    VirtualPlayer first(now(), bus.device_folder("p"));
    std::vector<std::uint8_t> reset(16, 0);
    reset[0] = 0xC1;
    reset[1] = 0x42;
    // The ignored reset still answers with good status, so only the mode shows that nothing
    // happened.
    ASSERT_EQ(first.execute(reset, {}, 0).status, 0);
    EXPECT_EQ(mode(), "hostlink");
    // Opened again from the current description, where the one ignored reset is already used up,
    // so the same command now takes effect.
    VirtualPlayer second(now(), bus.device_folder("p"));
    ASSERT_EQ(second.execute(reset, {}, 0).status, 0);
    EXPECT_EQ(mode(), "hid");
}

TEST_F(PlayerModes, NeverReturnAndWriteTimeout) {
    make(PlayerMode::Recovery, {{"write_timeout_at", "2"}});
    PlayerRom rom(bus.root(), now());
    auto image = make_updater_image(20000);
    // Whole packets only: k may run from 0 to 3, since a fifth would end at 20480, past the 20000
    // bytes of the image.
    auto packet = [&](int k) { return std::span(image.data() + 4096 * k, 4096); };
    EXPECT_EQ(rom.write(packet(0)), PlayerRom::Take::Ok);
    EXPECT_EQ(rom.write(packet(1)), PlayerRom::Take::Ok);
    // The count starts at zero: with "2", packets 0 and 1 pass and the third stalls. Sending it
    // again stalls too, so this fault does not clear after one use.
    EXPECT_EQ(rom.write(packet(2)), PlayerRom::Take::Stalled);
    EXPECT_EQ(rom.write(packet(2)), PlayerRom::Take::Stalled);

    // A second bus, because the "p" made above would keep on_bus() from being empty.
    hvx::testing::temp_folder d;
    SimFolder b(d.path());
    SimFolder::CreateOptions o;
    o.description = player_description(false);
    o.description.extra["never_return"] = "1";
    ASSERT_EQ(b.create("q", o), "");
    // The change itself reports success; that the player stays away shows only on the bus.
    ASSERT_EQ(change_player_mode(b.root(), b.find("q")->description, PlayerMode::Recovery, ModeChange::ResetToRom), "");
    EXPECT_FALSE(b.find("q")->plugged);
    EXPECT_TRUE(b.on_bus().empty());
}

}  // namespace
}  // namespace hvx::sim
