// Faults counted in commands: the Nth command fails with a medium error or
// finds the player gone, counted in the description so that every opener of
// the player counts down the same numbers.

#include "simulator/player_faults.h"
#include "simulator/player_modes.h"
#include "simulator/tests/player_rig.h"

#include <fstream>

namespace hvx::sim {
namespace {

class PlayerFaults : public PlayerRig {
protected:
    void SetUp() override {
        SimFolder::CreateOptions o;
        PlayerState s;
        s.media_bytes = 64ull << 20;
        o.player = s;
        make(o);
    }
    // Another opener of the same player, as another program would be.
    VirtualPlayer other() { return VirtualPlayer(bus.find("p")->description, bus.device_folder("p")); }
    std::string key(const char* name) {
        auto entry = bus.find("p");
        auto it = entry->description.extra.find(name);
        return it == entry->description.extra.end() ? "-" : it->second;
    }
    // Drive 3 (Janus) sector 0, through the vendor read.
    std::vector<std::uint8_t> janus_sector() { return ask(sector_cdb(false, 3, 0, 1)).data; }
};

TEST_F(PlayerFaults, TheNthCommandFailsOnceWithAMediumErrorAndChangesNothing) {
    const std::vector<std::uint8_t> written(512, 0xA5);
    ASSERT_EQ(set_count(bus.root(), "p", kFailAtKey, 3), "");
    VirtualPlayer second = other();
    EXPECT_EQ(outcome(ask({0x12, 0, 0, 0, 36, 0})), "good");                      // 1
    EXPECT_EQ(outcome(second.execute({0x00, 0, 0, 0, 0, 0}, {}, 0)), "good");     // 2, another opener
    EXPECT_EQ(key(kFailAtKey), "1");
    EXPECT_TRUE(player->present()) << "a count going down does not make it another device";
    EXPECT_EQ(outcome(run(sector_cdb(true, 3, 0, 1), written)), "3/0c");         // 3: a write error
    EXPECT_EQ(janus_sector(), std::vector<std::uint8_t>(512, 0)) << "the failed write wrote nothing";
    EXPECT_EQ(key(kFailAtKey), "-") << "a fault fires once";
    EXPECT_EQ(key(kFaultFiredKey), "fail_at c1 23") << "and notes the command it fell on";
    EXPECT_EQ(outcome(run(sector_cdb(true, 3, 0, 1), written)), "good");
    EXPECT_EQ(janus_sector(), written);

    // A command that only reads fails as a read.
    ASSERT_EQ(set_count(bus.root(), "p", kFailAtKey, 1), "");
    EXPECT_EQ(outcome(ask(sector_cdb(false, 3, 0, 1))), "3/11");
    EXPECT_TRUE(player->present());
}

// The host checks presence right before each command and the command uses
// that read of the description; a count another program changes in between
// must still be the one counted.
TEST_F(PlayerFaults, ACountChangedBetweenThePresenceCheckAndTheCommandIsTheOneCounted) {
    const std::vector<std::uint8_t> inquiry = {0x12, 0, 0, 0, 36, 0};
    VirtualPlayer second = other();
    EXPECT_TRUE(player->present());
    ASSERT_EQ(set_count(bus.root(), "p", kFailAtKey, 1), "");  // another program, in between
    EXPECT_EQ(outcome(ask(inquiry)), "3/11") << "the count set after the check falls on this command";
    EXPECT_EQ(key(kFailAtKey), "-");

    ASSERT_EQ(set_count(bus.root(), "p", kFailAtKey, 2), "");
    EXPECT_TRUE(player->present());
    EXPECT_EQ(outcome(second.execute({0x00, 0, 0, 0, 0, 0}, {}, 0)), "good");  // another opener counts 2 -> 1
    EXPECT_EQ(outcome(ask(inquiry)), "3/11") << "the count is not taken from the read before the other's command";
    EXPECT_TRUE(player->present());
    EXPECT_EQ(outcome(ask(inquiry)), "good");
    EXPECT_EQ(outcome(ask(inquiry)), "good") << "a command without a presence check reads the description itself";
}

TEST_F(PlayerFaults, UnpluggedAtTheNthCommandWithItsMediaKept) {
    const std::vector<std::uint8_t> written(512, 0x3C);
    ASSERT_EQ(run(sector_cdb(true, 3, 0, 1), written).status, 0);
    ASSERT_EQ(set_count(bus.root(), "p", kUnplugAtKey, 2), "");
    EXPECT_EQ(outcome(ask({0x12, 0, 0, 0, 36, 0})), "good");
    const ScsiReply gone = run(sector_cdb(true, 3, 0, 1), std::vector<std::uint8_t>(512, 0));
    EXPECT_TRUE(gone.lost);
    EXPECT_NE(gone.status, 0);
    EXPECT_FALSE(player->present());
    EXPECT_FALSE(bus.find("p")->plugged);
    ASSERT_EQ(bus.plug("p"), "");
    VirtualPlayer back = other();
    EXPECT_TRUE(back.present());
    EXPECT_EQ(back.execute(sector_cdb(false, 3, 0, 1), {}, 512).data, written) << "the command it left at did nothing";
    EXPECT_EQ(key(kUnplugAtKey), "-");
    EXPECT_EQ(key(kFaultFiredKey), "unplug_at c1 23");
}

TEST_F(PlayerFaults, CountsCarryAcrossAModeChangeAndZeroTakesThemBack) {
    ASSERT_EQ(set_count(bus.root(), "p", kFailAtKey, 3), "");
    ASSERT_EQ(set_count(bus.root(), "p", kUnplugAtKey, 9), "");
    EXPECT_EQ(ask(vendor_cdb(0xC0, 0x00), 2).status, 0);       // 1
    EXPECT_EQ(run(vendor_cdb(0xC1, 0x44)).status, 0);          // 2: reset to updater mode
    auto now = bus.find("p")->description;
    EXPECT_EQ(player_mode(now), PlayerMode::Updater);
    EXPECT_EQ(now.extra.at(kFailAtKey), "1");
    EXPECT_EQ(now.extra.at(kUnplugAtKey), "7");
    ASSERT_EQ(set_count(bus.root(), "p", kUnplugAtKey, 0), "");
    EXPECT_EQ(key(kUnplugAtKey), "-");
    // The count reaches an unplugged player too.
    ASSERT_EQ(bus.unplug("p"), "");
    ASSERT_EQ(set_count(bus.root(), "p", kFailAtKey, 4), "");
    EXPECT_EQ(key(kFailAtKey), "4");
}

// A count of one kind lands on the Nth command of that kind, whatever comes
// between: other commands neither count nor rewrite the description.
TEST_F(PlayerFaults, ACountOfOneKindFallsOnTheNthCommandOfThatKind) {
    const std::vector<std::uint8_t> written(512, 0x5A);
    ASSERT_EQ(set_count(bus.root(), "p", kFailAtKey, 2, "c1 23"), "");
    EXPECT_EQ(outcome(ask({0x12, 0, 0, 0, 36, 0})), "good");
    EXPECT_EQ(outcome(run(sector_cdb(true, 3, 0, 1), written)), "good");  // the first sector write
    EXPECT_EQ(key(kFailAtKey), "1");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(outcome(ask(sector_cdb(false, 3, 0, 1))), "good") << "reads do not count";
    EXPECT_EQ(key(kFailAtKey), "1");
    EXPECT_EQ(outcome(run(sector_cdb(true, 3, 1, 1), written)), "3/0c");  // the second
    EXPECT_EQ(key(kFaultFiredKey), "fail_at c1 23");
    EXPECT_EQ(key("fail_at_command"), "-") << "the kind goes with its count";

    // An operation code alone names every vendor command after it.
    ASSERT_EQ(set_count(bus.root(), "p", kUnplugAtKey, 1, "c1"), "");
    EXPECT_EQ(outcome(ask(vendor_cdb(0xC0, 0x00), 2)), "good");
    EXPECT_TRUE(run(vendor_cdb(0xC1, 0x2F)).lost);
    EXPECT_EQ(key(kFaultFiredKey), "unplug_at c1 2f");
}

TEST(CommandKind, NamesAnOperationCodeOrAVendorCommand) {
    const std::pair<const char*, const char*> cases[] = {
        {"2a", "2a"},       {"2A", "2a"},       {"c1 23", "c1 23"}, {"C1-2F", "c1 2f"}, {"c0", "c0"},
        {"28 00", nullptr}, {"c1 2", nullptr},  {"", nullptr},      {"zz", nullptr},    {"c1  23", nullptr},
    };
    for (auto [text, want] : cases) {
        auto kind = command_kind(text);
        EXPECT_EQ(kind.value_or("(none)"), want ? want : "(none)") << text;
    }
}

TEST_F(PlayerFaults, CommandLogListsEveryCommandItReceives) {
    auto d = *load_description(bus.plugged_file("p"));
    d.extra[kCommandLogKey] = "1";
    std::ofstream(bus.plugged_file("p"), std::ios::trunc) << d.to_text();
    ask({0x12, 0, 0, 0, 36, 0});
    ask(vendor_cdb(0xC0, 0x00), 2);
    run(sector_cdb(true, 3, 0, 1), std::vector<std::uint8_t>(512, 1));
    ask(disk_cdb(false, 0, 1), 512);
    std::ifstream log(bus.device_folder("p") / kCommandLogFile);
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"12", "c0 00", "c1 23", "28"}));
}

}  // namespace
}  // namespace hvx::sim
