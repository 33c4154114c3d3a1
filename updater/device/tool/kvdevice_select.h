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

// The players on the bus, searched in `modes` order (a player shows up once).
std::vector<Player> FindPlayers(hvx::updater::CKvUpdater* updater, const std::vector<int>& modes);

// From now on the device layer sees only drive `letter` (0: every drive).
void ShowOnlyDrive(char letter);

// "01 a2 ..." or "01A2..." to "01a2...": how serial numbers are compared.
std::string CompactSerial(const std::string& text);

}  // namespace hvx::kvdevice
