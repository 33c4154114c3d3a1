#pragma once
// Faults a test or a support engineer asks of a player on the bus, counted in
// the commands the player receives:
//
//   fail_at=N    the Nth command from now answers CHECK CONDITION with a
//                medium error (key 3, ASC 0x0C for a command that changes
//                the player, 0x11 for one that reads); the command does nothing
//   unplug_at=N  the player leaves the bus at the Nth command, before doing
//                it; its media and state stay, and `hvxsim plug` brings it back
//
// The counts live in the player's description, so every program and process
// that talks to the player counts down the same numbers; a count is taken
// out of the description once it has fired. Every command block of the
// mass-storage player counts (INQUIRY and READ(10) as much as a vendor
// command), in any of its mass-storage modes; the count carries across a
// mode change.

#include "simulator/device_description.h"

#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>

namespace hvx::sim {

inline constexpr const char* kFailAtKey = "fail_at";
inline constexpr const char* kUnplugAtKey = "unplug_at";
// Set when a count fires: which fault, and the command it fell on (its
// operation code in hexadecimal, and the vendor command's code after 0xC0 or
// 0xC1), e.g. "fail_at c1 23".
inline constexpr const char* kFaultFiredKey = "fault_fired";
// "command_log=1": every command the player receives adds a line to
// "<name>.d/commands.log" (the same text as after the fault in fault_fired),
// so that a test can see the commands of a road before it interrupts them.
inline constexpr const char* kCommandLogKey = "command_log";
inline constexpr const char* kCommandLogFile = "commands.log";

enum class CountedFault { None, Fail, Unplug };

// Counts one command against the counts in the plugged description of the
// player `name` on the bus folder `root`, and writes the counts that remain
// back (or, when the player leaves the bus, moves its description into its
// folder as `unplug` does). `mine` is the caller's copy of the description:
// its counts are brought up to date. `read_now` is the plugged description
// when the caller has just read it (its file unchanged since); null reads it.
// The fault that falls on this command.
CountedFault count_command(const std::filesystem::path& root, const std::string& name, DeviceDescription& mine,
                           const std::vector<std::uint8_t>& cdb, const DeviceDescription* read_now = nullptr);

// The description without its counts, the note of the last fault and the
// command log switch: what makes it the same device.
DeviceDescription without_counts(DeviceDescription d);

// Sets the count `key` (kFailAtKey or kUnplugAtKey) of player `name` to `n`
// (0 takes it out), plugged or not. Empty, or the reason it failed.
std::string set_count(const std::filesystem::path& root, const std::string& name, const char* key, long long n);

}  // namespace hvx::sim
