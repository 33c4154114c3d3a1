#pragma once
// The modes a virtual player shows on the USB bus, and its mode changes.
//
// A player runs its normal firmware as a mass-storage device ("hostlink",
// limited when its protocol is 2) or as an MTP device ("mtp"), the updater
// firmware as a mass-storage device ("updater"), or sits in its boot ROM
// waiting for a download as a recovery-class device ("recovery") or a HID
// device ("hid"). A mode change rewrites its description: it leaves the bus
// and comes back in the new mode after its return delay ("absent_until",
// wall-clock milliseconds, hides it until then).
//
// Description keys of the mode machine (all optional):
//   mode=hostlink|updater|mtp|recovery|hid
//   firmware_mode=hostlink|mtp     what its normal firmware comes back as
//   rom=recovery|hid               what its boot ROM shows (default recovery)
//   rom_pid=HEX                    the ROM's USB product (6120 / 6400)
//   hid_report_length=N            the HID ROM's output report length (65)
//   hid_name=TEXT                  the HID interface name the host sees
//   mtp_manufacturer=TEXT          (default "Orvane")
//   return_delay_ms=N              (default 200)
//   ignore_resets=N                the next N resets into the ROM do not take:
//                                  the player comes back as it was
//   never_return=1                 after its next mode change it stays away
//   write_timeout_at=K             the ROM stops taking writes from write K (0-based)

#include "simulator/device_description.h"

#include <filesystem>
#include <optional>
#include <string>

namespace hvx::sim {

enum class PlayerMode { Hostlink, Updater, Mtp, Recovery, Hid };

std::optional<PlayerMode> parse_player_mode(const std::string& text);
const char* player_mode_name(PlayerMode mode);
PlayerMode player_mode(const DeviceDescription& d);
PlayerMode rom_mode(const DeviceDescription& d);
PlayerMode firmware_mode(const DeviceDescription& d);

// Whether the host sees the device as a disk (recorders, disks, players in a
// mass-storage mode).
bool shows_as_disk(const DeviceDescription& d);
// False while a player is away in the middle of a mode change.
bool on_bus_now(const DeviceDescription& d);

// The description of the same player in `mode`: the identity of that mode,
// its own keys kept.
DeviceDescription with_mode(const DeviceDescription& d, PlayerMode mode);

// Why a mode change happens: a reset into the ROM is the one that can fail
// to take.
enum class ModeChange { ResetToRom, ResetToUpdater, ChipReset, ImageStarted };

// Makes the player leave the bus and come back in `to` (or as it was, or
// never, as its faults say). `root` is the bus folder. An empty string, or
// the reason it failed.
std::string change_player_mode(const std::filesystem::path& root, const DeviceDescription& current, PlayerMode to,
                               ModeChange why);

// The "mode:" line of "hvxsim show" and what the last download delivered,
// for the player whose backing folder is `device_folder`.
std::string describe_player_mode(const std::filesystem::path& device_folder);

}  // namespace hvx::sim
