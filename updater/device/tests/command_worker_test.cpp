// The transport's command thread: every command runs on the one worker, not
// on the caller, and the caller keeps its window alive until it has run.

#include "updater/device/kv_command_worker.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace hvx::updater {
namespace {

TEST(CommandWorker, CommandsRunOnOneWorkerWhileTheCallerKeepsAlive) {
    KvCommandWorker worker;
    std::thread::id first;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The command waits for the caller's third keep-alive: it returns
        // only if the caller went on while it ran.
        std::atomic<bool> released{false};
        int keepAlives = 0;
        std::thread::id ran;
        worker.Run(
            [&] {
                ran = std::this_thread::get_id();
                while (!released)
                    std::this_thread::yield();
            },
            [&] {
                if (++keepAlives == 3)
                    released = true;
            });
        EXPECT_NE(ran, std::this_thread::get_id());
        EXPECT_GE(keepAlives, 3);
        if (i == 0)
            first = ran;
        EXPECT_EQ(ran, first) << "one worker for every command";
    }
}

// A command asked for from the keep-alive of one that still runs (the
// window handling a message meanwhile) runs on the caller, and the first
// still ends.
TEST(CommandWorker, ACommandAskedForWhileOneRunsRunsOnTheCaller) {
    KvCommandWorker worker;
    std::atomic<bool> released{false};
    std::thread::id inner;
    bool asked = false;
    worker.Run(
        [&] {
            while (!released)
                std::this_thread::yield();
        },
        [&] {
            if (asked)
                return;
            asked = true;
            worker.Run([&] { inner = std::this_thread::get_id(); }, {});
            released = true;
        });
    EXPECT_EQ(inner, std::this_thread::get_id());
}

TEST(CommandWorker, AWorkerThatNeverRanAndOneThatRanBothEnd) {
    { KvCommandWorker unused; }
    KvCommandWorker used;
    bool ran = false;
    used.Run([&] { ran = true; }, {});
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace hvx::updater
