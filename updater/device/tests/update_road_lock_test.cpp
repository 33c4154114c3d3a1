// One device, one user, in the update road: the road holds the player's
// lock from the moment the search found it until it is let go, refuses a
// player another program holds before anything is written, takes over a
// lock its caller already holds (a second lock in one process would be
// busy), and never writes a player other than the one it was told to.

#include "updater/device/kv_update_road.h"
#include "updater/device/tests/search_rig.h"

using namespace hvx;
using namespace hvx::updater;
using namespace hvx::updater::testing;
using sim::PlayerMode;

namespace {

// A player that reports its chip serial number, by which its lock is named.
void MakeSerialPlayer(SearchRig& r, PlayerMode mode) {
    sim::PlayerState state;
    state.protocol_major = 5;
    r.Make(mode, {}, SearchOptions(), state);
}

std::string Identity(SearchRig& r) { return KvUpdateRoad::LockIdentity(r.bus.player_state("p")->serial, 'D'); }

platform::DeviceLockAttempt TryLock(SearchRig& r, const std::string& identity) {
    return platform::lock_file_exclusively((r.bus.root() / ("hvx-device-" + identity + ".lock")).string());
}

TEST(UpdateRoadLock, HeldFromTheSearchUntilLetGo) {
    SearchRig r;
    MakeSerialPlayer(r, PlayerMode::Hostlink);
    KvOptionsFace face;
    face.formatData = true;
    KvUpdateRoad road(r.U(), face, {}, r.dir.path() / "state");
    std::vector<platform::DeviceLockResult> during;
    road.makeSteps = [&](CKvUsbMscDev& msc) -> std::unique_ptr<KvMediaSteps> {
        during.push_back(TryLock(r, Identity(r)).result);
        return std::make_unique<KvMscMediaSteps>(msc);
    };
    ASSERT_EQ(road.DoUpdate(), 0);
    EXPECT_EQ(road.LockedIdentity(), Identity(r));
    ASSERT_FALSE(during.empty());
    EXPECT_EQ(during.front(), platform::DeviceLockResult::Busy);
    // Still held after DoUpdate, for the caller's chip reset.
    EXPECT_EQ(TryLock(r, Identity(r)).result, platform::DeviceLockResult::Busy);
    road.ReleaseDevice();
    EXPECT_EQ(TryLock(r, Identity(r)).result, platform::DeviceLockResult::Locked);
}

// Busy, adopted, or chosen otherwise: what the road does with the player.
TEST(UpdateRoadLock, BusyAdoptedAndOtherPlayer) {
    enum class Case { HeldElsewhere, HandedOver, OtherChosen };
    for (Case c : {Case::HeldElsewhere, Case::HandedOver, Case::OtherChosen}) {
        SearchRig r;
        MakeSerialPlayer(r, PlayerMode::Updater);
        KvOptionsFace face;
        face.formatData = true;
        face.fullErase = true;
        KvUpdateRoad road(r.U(), face, {}, r.dir.path() / "state");
        platform::DeviceLockAttempt held = TryLock(r, Identity(r));
        ASSERT_EQ(held.result, platform::DeviceLockResult::Locked);
        if (c == Case::HandedOver)
            road.AdoptLock(Identity(r), std::move(held.lock));
        if (c == Case::OtherChosen) {
            held.lock.reset();
            road.onlyIdentity = "player-0badf00d";
        }
        const int result = road.DoUpdate();
        if (c == Case::HandedOver) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(r.log.Has("Setting Allocation Table."));
            continue;
        }
        EXPECT_EQ(result, c == Case::HeldElsewhere ? kDeviceBusy : kOtherPlayer);
        EXPECT_EQ(face.reported, std::vector<int>{result});
        EXPECT_EQ(road.Flags(), 0);
        EXPECT_FALSE(r.log.Has("Saving drive"));
        EXPECT_FALSE(r.log.Has("Erasing entire media"));
    }
}

}  // namespace
