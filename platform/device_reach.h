#pragma once
// Whether this user can reach a player for an update: send it the vendor SCSI
// commands the update needs. The decision is a table over what the system
// says, kept apart from the system so that every row is tested: the backends
// gather the facts, decide_device_reach() decides, and the updater's start-up
// check and kvdevice ask it instead of asking whether the user is root.

#include <string>

namespace hvx::platform {

struct DeviceReachFacts {
    bool raw_io = false;          // root, or CAP_SYS_RAWIO: the block node takes the commands too
    bool rule_installed = false;  // the kit's udev rule, which gives the seat's user the player's nodes
    bool on_seat = false;         // this session is a local one on a seat (the rule's uaccess is for it)
    int players = 0;              // players on the bus as mass storage
    int players_reachable = 0;    // of them, whose SCSI generic node this user opened read-write
};

enum class DeviceReachRoute {
    RawIo,        // root or the capability: any node
    SgNode,       // every player's sg node opens read-write
    WhenPlugged,  // no player yet; the rule gives its sg node to this user when it comes
    InstallRule,  // no rule: nothing gives this user the player
    NotOnSeat,    // the rule is there but gives the player to the seat's user, not this session
    Replug,       // the rule is there, this session is on the seat, but a player's node is not ours
};

struct DeviceReach {
    bool reachable = false;
    DeviceReachRoute route = DeviceReachRoute::InstallRule;
    // When not reachable: what to do, naming `program` for the pkexec route.
    std::string what_to_do;
};

DeviceReach decide_device_reach(const DeviceReachFacts& facts, const std::string& program);

}  // namespace hvx::platform
