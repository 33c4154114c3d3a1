/*
 * Checks events and threads with timed waits. An event is set, reset and waited on from one or two
 * threads, and a thread is joined with a time limit that may run out.
 */
#include "platform/sync.h"

#include <gtest/gtest.h>

#include <atomic>

namespace hvx::platform {
namespace {

using namespace std::chrono_literals;

TEST(Events, ManualResetStaysSetAutoResetReleasesOnce) {
    Event manual(Event::Reset::Manual);
    EXPECT_FALSE(manual.wait(1ms));
    manual.set();
    EXPECT_TRUE(manual.wait(1ms));
    EXPECT_TRUE(manual.wait(1ms));
    manual.reset();
    EXPECT_FALSE(manual.is_set());

    Event automatic(Event::Reset::Auto, true);
    EXPECT_TRUE(automatic.wait(1ms));
    EXPECT_FALSE(automatic.wait(1ms));
}

TEST(Events, SetFromAnotherThreadWakesTheWaiter) {
    Event event(Event::Reset::Auto);
    // The set may come before or after the wait begins; the event stays set until a waiter takes
    // it, so either order passes.
    Thread setter([&] { event.set(); });
    EXPECT_TRUE(event.wait(5s));
    EXPECT_TRUE(setter.wait_for(5s));
}

TEST(Threads, TimedWaitGivesUpWithoutLosingTheThread) {
    Event release(Event::Reset::Manual);
    std::atomic<bool> finished{false};
    Thread worker([&] {
        release.wait();
        finished = true;
    });
    // The worker is blocked on release, so this wait has to run out, and the thread must remain
    // joinable for the second one.
    EXPECT_FALSE(worker.wait_for(20ms));
    EXPECT_TRUE(worker.joinable());
    release.set();
    EXPECT_TRUE(worker.wait_for(5s));
    EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace hvx::platform
