// The start-up decision: which users reach a player, and what the others are
// told to do.

#include "platform/device_reach.h"

#include <gtest/gtest.h>

namespace hvx::platform {
namespace {

TEST(DeviceReach, DecisionTable) {
    using R = DeviceReachRoute;
    struct Case {
        bool raw_io, rule, seat;
        int players, reachable;
        bool ok;
        R route;
        const char* advice;  // in what_to_do when not reachable
    };
    const Case cases[] = {
        // root or CAP_SYS_RAWIO reaches any node, rule or not
        {true, false, false, 0, 0, true, R::RawIo, ""},
        {true, false, false, 2, 0, true, R::RawIo, ""},
        // every player's sg node opened read-write: no rights needed beyond the node
        {false, true, true, 1, 1, true, R::SgNode, ""},
        {false, false, false, 2, 2, true, R::SgNode, ""},  // nodes opened by other means (a group) count too
        // no player yet: the rule gives its node to the seat's user when it comes
        {false, true, true, 0, 0, true, R::WhenPlugged, ""},
        // nothing gives this user the player
        {false, false, true, 0, 0, false, R::InstallRule, "install the hvx-cam-udev package"},
        {false, false, true, 1, 0, false, R::InstallRule, "unplug the player and plug it in again"},
        {false, false, false, 1, 0, false, R::InstallRule, "pkexec KvUpdaterApp"},
        // the rule is there, but this session is not the seat's
        {false, true, false, 0, 0, false, R::NotOnSeat, "not on a seat"},
        {false, true, false, 1, 0, false, R::NotOnSeat, "pkexec KvUpdaterApp"},
        // the seat's user, but a player plugged in before the rule (or one of two not ours)
        {false, true, true, 1, 0, false, R::Replug, "unplug the player and plug it in again"},
        {false, true, true, 2, 1, false, R::Replug, "pkexec KvUpdaterApp"},
    };
    for (const Case& c : cases) {
        DeviceReachFacts f{c.raw_io, c.rule, c.seat, c.players, c.reachable};
        DeviceReach r = decide_device_reach(f, "KvUpdaterApp");
        const std::string row = "raw_io " + std::to_string(c.raw_io) + ", rule " + std::to_string(c.rule) +
                                ", seat " + std::to_string(c.seat) + ", players " + std::to_string(c.players) +
                                "/" + std::to_string(c.reachable);
        EXPECT_EQ(r.reachable, c.ok) << row;
        EXPECT_EQ(r.route, c.route) << row;
        if (c.ok)
            EXPECT_TRUE(r.what_to_do.empty()) << row;
        else
            EXPECT_NE(r.what_to_do.find(c.advice), std::string::npos) << row << ": " << r.what_to_do;
    }
}

}  // namespace
}  // namespace hvx::platform
