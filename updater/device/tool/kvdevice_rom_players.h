#pragma once
// Players the bus shows without a drive: stuck in their boot ROM (a recovery
// class or HID device waiting for a download) or running MTP firmware. They
// have neither a drive letter nor a serial number to choose them by, but
// `kvdevice --dir DIR update` brings each back, so `list` names them.

#include <string>
#include <vector>

namespace hvx::updater {
class CKvConfigInfo;
}

namespace hvx::kvdevice {

struct RomPlayer {
    std::string mode;  // "recovery", "hid" or "mtp"
    bool bootRom = false;  // waiting in the boot ROM for a download
};

// Recovery devices first, then HID and MTP ones, each in bus order. `config`
// names the MTP firmware's manufacturer and USB ids.
std::vector<RomPlayer> FindRomPlayers(const updater::CKvConfigInfo& config);

// What brings such a player back, for the listing.
std::string RomPlayerNote(const RomPlayer& player);

}  // namespace hvx::kvdevice
