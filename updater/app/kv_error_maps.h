#pragma once
// The two code-to-text maps: program error codes (0 to -60) and the device's
// 16-bit sense codes, each to a string id of the string table.

#include <optional>

namespace hvx::updater {

// Another program holds the player's lock ("busy"); nothing was written.
inline constexpr int kErrDeviceBusy = -71;
// The search found a player other than the one the update was for.
inline constexpr int kErrOtherPlayer = -72;
// A file of the player (an HDS file) cannot be read or kept, so the update
// stopped before the erase; the message names the file.
inline constexpr int kErrUnreadableFile = -73;
// The folder for the player's kept images is not safe (another user could
// change it); nothing was written.
inline constexpr int kErrUnsafeFolder = -74;
// The device's lock file cannot be used (not the lock held elsewhere: that is
// kErrDeviceBusy); nothing was written.
inline constexpr int kErrLockUnusable = -75;
// The run ended without writing anything: a question was answered no, or the
// update was closed before it began. Not success, so a script can tell.
inline constexpr int kErrNotUpdated = -76;

// The string id of a program error code, when the code is in the map.
std::optional<int> ProgramErrorStringId(int code);
// The string id of a device sense code, when the code is in the map.
std::optional<int> SenseStringId(int code);

}  // namespace hvx::updater
