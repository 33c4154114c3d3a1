#pragma once
// Choosing the player a kvdevice command works on: every player on the bus,
// and a narrowing of the device layer's view to the chosen one's drive.

#include <string>
#include <vector>

namespace hvx::updater {
class CKvUpdater;
}

namespace hvx::kvdevice {

struct Player {
    char letter = 0;
    int mode = 0;  // 0 hostlink, 1 updater
    bool limited = false;
    std::string protocol;
    std::string serial;  // hex pairs separated by spaces; empty when it cannot be read
};

// The players on the bus, searched in `modes` order (a player shows up once),
// with their serial numbers when `serials` (that opens each player: leave it
// out where other players need not be asked).
std::vector<Player> FindPlayers(hvx::updater::CKvUpdater* updater, const std::vector<int>& modes, bool serials);
// Reads `player`'s chip serial number (empty when it reports none).
void ReadSerial(hvx::updater::CKvUpdater* updater, Player& player);

// From now on the device layer sees only drive `letter` (0: every drive).
void ShowOnlyDrive(char letter);
// From now on the device layer never sees these drives (other players'),
// while drives that appear later (a player back in updater mode) show.
void HideDrives(const std::vector<char>& letters);

// The name of `player`'s lock, as the update road names it.
std::string PlayerIdentity(const Player& player);

// "01 a2 ..." or "01A2..." to "01a2...": how serial numbers are compared.
std::string CompactSerial(const std::string& text);

}  // namespace hvx::kvdevice
