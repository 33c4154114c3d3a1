// What one command costs the virtual player, on this system: the presence
// check and the command, as a host sends them, for a read of drive info,
// a sector write and a sector read, without and with a fault count (which
// rewrites the description on every command). Prints figures; asserts nothing.

#include "simulator/player_faults.h"
#include "simulator/sim_folder.h"
#include "simulator/virtual_player.h"

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace {

using namespace hvx::sim;

std::vector<std::uint8_t> vendor(std::uint8_t direction, std::uint8_t code, std::vector<std::uint8_t> params) {
    std::vector<std::uint8_t> cdb(16, 0);
    cdb[0] = direction;
    cdb[1] = code;
    for (std::size_t i = 0; i < params.size(); ++i)
        cdb[2 + i] = params[i];
    return cdb;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 500;
    std::random_device rd;
    const auto root = std::filesystem::temp_directory_path() / ("hvx-bench-" + std::to_string(rd()));
    SimFolder bus(root / "bus");
    SimFolder::CreateOptions options;
    options.description.kind = "player";
    options.player = PlayerState{};
    options.player->media_bytes = 64ull << 20;
    if (auto err = bus.create("p", options); !err.empty()) {
        std::fprintf(stderr, "%s\n", err.c_str());
        return 1;
    }
    const std::vector<std::uint8_t> sector(512, 0x5A);
    // Drive 1 (data), sector 7, one sector.
    const auto write = vendor(0xC1, 0x23, {1, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 1});
    const auto read = vendor(0xC0, 0x13, {1, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 1});
    const auto info = vendor(0xC0, 0x12, {1, 2});
    std::printf("%d rounds each, microseconds per command (presence check included)\n", rounds);
    for (bool counted : {false, true}) {
        if (counted)
            set_count(bus.root(), "p", kFailAtKey, 1000000000);
        VirtualPlayer player(bus.find("p")->description, bus.device_folder("p"));
        for (auto [name, cdb, out, in] : {std::tuple{"drive info", info, std::vector<std::uint8_t>{}, 8},
                                          std::tuple{"write sector", write, sector, 0},
                                          std::tuple{"read sector", read, std::vector<std::uint8_t>{}, 512}}) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < rounds; ++i) {
                if (!player.present() || player.execute(cdb, out, std::size_t(in)).status != 0) {
                    std::fprintf(stderr, "%s failed\n", name);
                    return 1;
                }
            }
            const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            std::printf("  %-13s %-22s %8.1f\n", name, counted ? "with a fault count" : "", us / rounds);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
