#pragma once
// Faults a test or a support engineer asks of a player on the bus, counted in
// the commands the player receives:
//
//   fail_at=N    the Nth command from now answers CHECK CONDITION with a
//                medium error (key 3, ASC 0x0C for a command that changes
//                the player, 0x11 for one that reads); the command does nothing
//   unplug_at=N  the player leaves the bus at the Nth command, before doing
//                it; its media and state stay, and `hvxsim plug` brings it back
//   fail_at_command=KIND, unplug_at_command=KIND
//                beside a count: only commands of that kind count, so that a
//                fault lands on what it is meant to hit (the first erase, the
//                third sector write) however many other commands come first.
//                KIND is the operation code in hexadecimal ("2a"), or a
//                vendor command with its code ("c1 23"); "c1" is every
//                changing vendor command
//
// The counts live in the player's description, so every program and process
// that talks to the player counts down the same numbers; a count is taken
// out of the description once it has fired. Every command block of the
// mass-storage player counts (INQUIRY and READ(10) as much as a vendor
// command), in any of its mass-storage modes; the count carries across a
// mode change.

#include "simulator/device_description.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hvx::sim {

inline constexpr const char* kFailAtKey = "fail_at";
inline constexpr const char* kUnplugAtKey = "unplug_at";
// The kind of command a count counts, under the count's key with this suffix.
inline constexpr const char* kCountedCommandSuffix = "_command";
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

// Sets the count `key` (kFailAtKey or kUnplugAtKey; kCommandLogKey 1 is on) of player `name` to `n`
// (0 takes it out), counting only commands of `kind` when it is given (see
// above), plugged or not. Empty, or the reason it failed.
std::string set_count(const std::filesystem::path& root, const std::string& name, const char* key, long long n,
                      const std::string& kind = {});

// A command kind as `set_count` takes it ("2a", "c1 23", also "C1 23" or
// "c1-23"), in the form commands are named; nothing when it is not one.
std::optional<std::string> command_kind(const std::string& text);

}  // namespace hvx::sim
