/*
 * Turns the gathered facts into a route and, on refusal, advice for the user. The first matching
 * row wins, so the order matters: access that already works comes before the rule and seat checks,
 * which explain why it doesn't.
 */
#include "platform/device_reach.h"

namespace hvx::platform {

namespace {

std::string as_root(const std::string& program) {
    return "or start it with administrator rights: pkexec " + program;
}

}  // namespace

DeviceReach decide_device_reach(const DeviceReachFacts& f, const std::string& program) {
    if (f.raw_io)
        return {true, DeviceReachRoute::RawIo, {}};
    // One unreachable player among several is enough to fall through: 2 players with 1 reachable,
    // rule and seat in order, ends at Replug. Zero players must not pass here, though 0 >= 0
    // holds.
    if (f.players > 0 && f.players_reachable >= f.players)
        return {true, DeviceReachRoute::SgNode, {}};
    if (!f.rule_installed)
        return {false, DeviceReachRoute::InstallRule,
                "this user may not send the player's commands: install the hvx-cam-udev package (its udev rule gives "
                "the player to the user at the seat), then unplug the player and plug it in again; " +
                    as_root(program)};
    if (!f.on_seat)
        return {false, DeviceReachRoute::NotOnSeat,
                "the udev rule gives the player to the user logged in at the PC's seat, and this session is not "
                "on a seat (a remote login?): run it from the desktop at the PC, " +
                    as_root(program)};
    if (f.players == 0)
        return {true, DeviceReachRoute::WhenPlugged, {}};
    return {false, DeviceReachRoute::Replug,
            "this user may not open the player's SCSI generic node for writing: unplug the player and plug it in "
            "again so that the udev rule gives it to you, " +
                as_root(program)};
}

}  // namespace hvx::platform
