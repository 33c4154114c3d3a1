#pragma once
// A virtual player in a scratch bus folder, and command blocks built the way
// the vendor command set lays them out.

#include "simulator/sim_folder.h"
#include "simulator/virtual_player.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace hvx::sim {

// 16-byte vendor command block: direction class, command, then parameter bytes.
inline std::vector<std::uint8_t> vendor_cdb(std::uint8_t direction, std::uint8_t code,
                                            std::initializer_list<std::uint8_t> params = {}) {
    std::vector<std::uint8_t> cdb(16, 0);
    cdb[0] = direction;
    cdb[1] = code;
    std::size_t i = 2;
    for (auto p : params)
        cdb[i++] = p;
    return cdb;
}

// Read or write drive sectors: drive, 64-bit first sector, 32-bit count.
inline std::vector<std::uint8_t> sector_cdb(bool write, std::uint8_t drive, std::uint64_t first, std::uint32_t count) {
    auto cdb = vendor_cdb(write ? 0xC1 : 0xC0, write ? 0x23 : 0x13, {drive});
    for (int i = 0; i < 8; ++i)
        cdb[3 + i] = std::uint8_t(first >> (8 * (7 - i)));
    for (int i = 0; i < 4; ++i)
        cdb[11 + i] = std::uint8_t(count >> (8 * (3 - i)));
    return cdb;
}

// READ(10) / WRITE(10).
inline std::vector<std::uint8_t> disk_cdb(bool write, std::uint32_t lba, std::uint16_t count) {
    return {std::uint8_t(write ? 0x2A : 0x28), 0, std::uint8_t(lba >> 24), std::uint8_t(lba >> 16),
            std::uint8_t(lba >> 8), std::uint8_t(lba), 0, std::uint8_t(count >> 8), std::uint8_t(count), 0};
}

// The device error code a key-9 CHECK CONDITION carries; -1 for anything else.
inline int device_code(const ScsiReply& r) {
    if (r.status != 2 || r.sense.size() < 14 || (r.sense[2] & 0x0F) != 9)
        return -1;
    return r.sense[12] << 8 | r.sense[13];
}

// "key/asc" of a CHECK CONDITION, "good" for GOOD.
inline std::string outcome(const ScsiReply& r) {
    if (r.status == 0)
        return "good";
    char text[16];
    std::snprintf(text, sizeof text, "%x/%02x", r.sense[2] & 0x0F, r.sense[12]);
    return text;
}

class PlayerRig : public ::testing::Test {
protected:
    // Makes a plugged player "p"; `state` adjusts the initial state.
    void make(SimFolder::CreateOptions options = {}) {
        if (options.description.kind != "player")
            options.description = player_description(false);
        ASSERT_EQ(bus.create("p", options), "");
        player = std::make_unique<VirtualPlayer>(bus.find("p")->description, bus.device_folder("p"));
    }
    ScsiReply run(const std::vector<std::uint8_t>& cdb, const std::vector<std::uint8_t>& out = {},
                  std::size_t room = 0) {
        return player->execute(cdb, out, room);
    }
    ScsiReply ask(const std::vector<std::uint8_t>& cdb, std::size_t room = 512) { return run(cdb, {}, room); }
    PlayerState state() {
        std::string err;
        auto s = bus.player_state("p", &err);
        EXPECT_TRUE(s) << err;
        return s ? *s : PlayerState{};
    }

    testing::temp_folder dir;
    SimFolder bus{dir.path() / "bus"};
    std::unique_ptr<VirtualPlayer> player;
};

}  // namespace hvx::sim
