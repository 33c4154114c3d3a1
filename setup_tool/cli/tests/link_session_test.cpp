#include "setup_tool/cli/link_session.h"

#include "setup_tool/link/device_state_record.h"
#include "simulator/sim_folder.h"
#include "test_support/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace hvx::setup::cli {
namespace {

deadline soon() { return std::chrono::steady_clock::now() + std::chrono::seconds(5); }

TEST(DrainQueue, ReturnsOnceEverythingQueuedBeforeWasHandled) {
    message_log log;
    log.start_worker();
    for (std::uint32_t type : {MSG_DRIVE_ARRIVED, MSG_RECORDER_CHOSEN, MSG_READ_ALL_PAGES})
        log.enqueue(new message(1, nullptr, type, letter_payload('E')));
    ASSERT_TRUE(drain_queue(log, soon()));
    auto seen = log.messages();  // a log takes every message, the mark too, last
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].type, MSG_DRIVE_ARRIVED);
    EXPECT_EQ(seen[2].type, MSG_READ_ALL_PAGES);
}

TEST(DrainQueue, GivesUpOnAWorkerThatNeverRuns) {
    message_log log;  // no worker started
    EXPECT_FALSE(drain_queue(log, std::chrono::steady_clock::now() + std::chrono::milliseconds(20)));
    // The mark stays queued and is freed with the observer.
}

std::string file_text(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The recorder leaves between the scan and a write: the wait ends with the
// missing card, and the link's model is back in its reset state.
TEST(LinkSession, RecorderUnpluggedBeforeAWriteIsReportedNotShownAsWritten) {
    enum class action { settings, clock };
    for (action what : {action::settings, action::clock}) {
        testing::temp_folder folder;
        sim::SimFolder bus(folder.path());
        sim::SimFolder::CreateOptions o;
        o.description.letter = 'E';
        o.letter_given = true;
        o.state = sim::factory_state("R45");
        ASSERT_EQ(bus.create("cam", o), "");
        auto platform = platform::make_virtual_platform(folder.path().string());

        link_session link(*platform);
        ASSERT_TRUE(link.scan(soon()));
        ASSERT_EQ(link.served(), 'E');
        ASSERT_TRUE(link.served_has_card());
        {
            std::lock_guard guard(link.model().lock);
            EXPECT_EQ(link.model().model_type, 5);
        }
        auto before = file_text(bus.state_file("cam"));

        ASSERT_EQ(bus.unplug("cam"), "");
        if (what == action::settings) {
            std::array<std::uint8_t, 48> block{};
            block.fill(1);
            link.bridge().send_settings(block);
        } else {
            link.bridge().set_clock(1740830400);
        }
        EXPECT_EQ(link.wait_for_states(1, soon()), link_outcome::no_card);
        EXPECT_FALSE(link.served_has_card());
        std::lock_guard guard(link.model().lock);
        EXPECT_EQ(link.model().model_type, 2) << "reset state";
        EXPECT_EQ(link.model().clock, 0);
        EXPECT_EQ(file_text(bus.state_file("cam")), before);
    }
}

TEST(LinkSession, ScanWithNoRecorderEndsWithoutWaitingForTheTimeout) {
    testing::temp_folder folder;
    auto platform = platform::make_virtual_platform(folder.path().string());
    link_session link(*platform);
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(link.scan(start + std::chrono::seconds(30)));
    EXPECT_EQ(link.served(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "no wait for a reaction";
}

// The wait for a recorder ends while the link is still answering the last
// scan (a loaded machine, a slow system): that is no recorder, or the one the
// scan found read as usual, never a link that failed to answer.
TEST(LinkSession, AWaitEndingDuringAScanIsNotALinkTimeout) {
    for (bool plugged : {false, true}) {
        testing::temp_folder folder;
        sim::SimFolder bus(folder.path());
        if (plugged) {
            sim::SimFolder::CreateOptions o;
            o.description.letter = 'E';
            o.letter_given = true;
            o.state = sim::factory_state("R42");
            ASSERT_EQ(bus.create("cam", o), "");
        }
        auto platform = platform::make_virtual_platform(folder.path().string());
        link_session link(*platform);
        // Already over: the worker cannot have passed the scan's arrivals yet.
        ASSERT_TRUE(link.scan(std::chrono::steady_clock::now(), true)) << "plugged: " << plugged;
        EXPECT_EQ(link.served(), plugged ? 'E' : 0);
    }
}

}  // namespace
}  // namespace hvx::setup::cli
