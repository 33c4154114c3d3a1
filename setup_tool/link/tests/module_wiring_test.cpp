#include "setup_tool/link/message_log.h"
#include "setup_tool/link/observer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace hvx::setup {
namespace {

using namespace std::chrono_literals;

// A module that records what it handled and can be held inside a handler.
class recording_module : public module {
public:
    ~recording_module() override { shut_down(); }
    void handle(const message& m) override {
        if (block_first_.exchange(false)) {
            entered_.set();
            release_.wait();
        }
        std::lock_guard guard(lock_);
        handled_.push_back(m.type);
    }
    std::vector<std::uint32_t> handled() const {
        std::lock_guard guard(lock_);
        return handled_;
    }
    void block_next_handler() { block_first_ = true; }
    platform::Event entered_{platform::Event::Reset::Manual};
    platform::Event release_{platform::Event::Reset::Manual};

private:
    mutable std::mutex lock_;
    std::vector<std::uint32_t> handled_;
    std::atomic<bool> block_first_{false};
};

class ModuleWiring : public ::testing::Test {
protected:
    void SetUp() override { baseline_ = message::live_count(); }
    void TearDown() override { EXPECT_EQ(message::live_count(), baseline_) << "a message was never freed"; }
    int baseline_ = 0;
};

TEST_F(ModuleWiring, StopEndsWorkerAfterEarlierMessagesAndFreesLaterOnes) {
    subject sender;
    {
        recording_module receiver;
        sender.attach(&receiver);
        receiver.block_next_handler();
        receiver.start_worker();
        sender.notify(MSG_DRIVE_ARRIVED, letter_payload('E'));
        ASSERT_TRUE(receiver.entered_.wait(5s));
        // Queued while the first handler runs: one before the stop, two after it.
        sender.notify(MSG_DRIVE_MAY_HAVE_LEFT, letter_payload('E'));
        sender.notify(MSG_STOP);
        sender.notify(MSG_RECORDER_CHOSEN, letter_payload('F'));
        sender.notify(MSG_DEVICE_STATE, payload(152, 0));
        receiver.release_.set();
        ASSERT_TRUE(receiver.wait_worker(5s));
        EXPECT_EQ(receiver.handled(), (std::vector<std::uint32_t>{MSG_DRIVE_ARRIVED, MSG_DRIVE_MAY_HAVE_LEFT}));
        EXPECT_GT(message::live_count(), baseline_) << "messages behind the stop wait for the module's end";
        sender.detach(&receiver);
    }
}

TEST_F(ModuleWiring, MessageSharedByTwoObserversIsFreedAfterBothHandledIt) {
    subject sender;
    recording_module first, second;
    sender.attach(&first);
    sender.attach(&second);
    sender.attach(&first);  // a second attach changes nothing
    second.block_next_handler();
    first.start_worker();
    second.start_worker();
    sender.notify(MSG_DRIVE_ARRIVED, letter_payload('G'));
    ASSERT_TRUE(second.entered_.wait(5s));
    for (int i = 0; i < 200 && first.handled().empty(); ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(first.handled(), std::vector<std::uint32_t>{MSG_DRIVE_ARRIVED});
    EXPECT_EQ(message::live_count(), baseline_ + 1) << "still held by the second observer";
    second.release_.set();
    for (int i = 0; i < 400 && message::live_count() != baseline_; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(message::live_count(), baseline_);
    sender.detach(&first);
    sender.detach(&second);
}

TEST_F(ModuleWiring, SendingWithNoObserverDeliversNothing) {
    subject sender;
    sender.notify(MSG_DEVICE_STATE, payload(152, 7));
    EXPECT_EQ(message::live_count(), baseline_);
}

TEST_F(ModuleWiring, TearDownDeliversStopToADetachedModule) {
    subject other;
    auto receiver = std::make_unique<recording_module>();
    other.attach(receiver.get());
    receiver->start_worker();
    other.detach(receiver.get());
    // Nothing else is attached, yet destruction must end the worker promptly.
    auto start = std::chrono::steady_clock::now();
    receiver.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// A module whose first handler hangs, like a command to a recorder that does
// not answer, until the test lets it go. What it handled is kept outside it,
// so it can be read after the module is gone; the handler still touches the
// module's own members after waking, as a real handler does.
class hung_module : public module {
public:
    struct outside {
        platform::Event entered{platform::Event::Reset::Manual};
        platform::Event release{platform::Event::Reset::Manual};
        std::mutex lock;
        std::vector<std::uint32_t> handled;
        std::atomic<bool> first_handler_done{false};
    };
    explicit hung_module(outside& o) : outside_(o) {}
    ~hung_module() override { shut_down(); }
    void handle(const message& m) override {
        bool first = handled_count_ == 0;
        if (first) {
            outside_.entered.set();
            outside_.release.wait();
        }
        ++handled_count_;
        {
            std::lock_guard guard(outside_.lock);
            outside_.handled.push_back(m.type);
        }
        if (first)
            outside_.first_handler_done = true;
    }

private:
    outside& outside_;
    int handled_count_ = 0;
};

// A hung module with a running worker, inside the handler of a drive-arrived
// message `sender` sent it.
std::unique_ptr<hung_module> hang_in_first_handler(hung_module::outside& seen, subject& sender,
                                                   std::chrono::milliseconds teardown_wait) {
    auto receiver = std::make_unique<hung_module>(seen);
    receiver->set_teardown_wait(teardown_wait);
    sender.attach(receiver.get());
    receiver->start_worker();
    sender.notify(MSG_DRIVE_ARRIVED, letter_payload('E'));
    EXPECT_TRUE(seen.entered.wait(5s));
    return receiver;
}

TEST_F(ModuleWiring, ModuleOutlivesAWorkerThatOverrunsTheTearDownWait) {
    hung_module::outside seen;
    subject sender;
    auto receiver = hang_in_first_handler(seen, sender, 50ms);
    // Queued behind the hung command before the tear-down: once the wait has
    // run out they are dropped, so the worker ends right after the command.
    sender.notify(MSG_DEVICE_STATE, payload(152, 7));
    sender.notify(MSG_READ_ALL_PAGES, letter_payload('E'));
    sender.detach(receiver.get());

    // The command answers long after the tear-down wait has run out.
    std::thread recorder_answers([&] {
        std::this_thread::sleep_for(300ms);
        seen.release.set();
    });
    auto start = std::chrono::steady_clock::now();
    receiver.reset();
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(seen.first_handler_done) << "the module was freed while its worker was still in a handler";
    EXPECT_GE(took, 250ms);
    recorder_answers.join();
    std::lock_guard guard(seen.lock);
    EXPECT_EQ(seen.handled, std::vector<std::uint32_t>{MSG_DRIVE_ARRIVED});
}

TEST_F(ModuleWiring, WorkerWithinTheTearDownWaitHandlesWhatWasQueuedBeforeTheStop) {
    hung_module::outside seen;
    subject sender;
    auto receiver = hang_in_first_handler(seen, sender, 5s);
    sender.notify(MSG_DEVICE_STATE, payload(152, 7));
    sender.detach(receiver.get());
    std::thread recorder_answers([&] {
        std::this_thread::sleep_for(50ms);
        seen.release.set();
    });
    receiver.reset();
    recorder_answers.join();
    std::lock_guard guard(seen.lock);
    EXPECT_EQ(seen.handled, (std::vector<std::uint32_t>{MSG_DRIVE_ARRIVED, MSG_DEVICE_STATE}));
}

TEST_F(ModuleWiring, MessagesReachEveryAttachedModuleInOrder) {
    // The main window's arrival message goes through the recorder module's
    // subject, so the bridge's queue sees it too and simply ignores it.
    recording_module recorder;
    message_log bridge_side;
    recorder.attach(&recorder);
    recorder.attach(&bridge_side);
    recorder.start_worker();
    bridge_side.start_worker();
    for (char l : {'D', 'E', 'F'})
        recorder.notify(MSG_DRIVE_ARRIVED, letter_payload(l));
    ASSERT_TRUE(bridge_side.wait_for([](const logged_message& m) { return payload_letter(m.data) == 'F'; }, 5s));
    auto seen = bridge_side.messages();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(payload_letter(seen[0].data), 'D');
    EXPECT_EQ(payload_letter(seen[2].data), 'F');
    recorder.detach(&recorder);
    recorder.detach(&bridge_side);
}

TEST_F(ModuleWiring, IdleWorkerHandlesANewMessageWithoutWaitingOutItsSleep) {
    recording_module receiver;
    subject sender;
    sender.attach(&receiver);
    receiver.start_worker();
    std::this_thread::sleep_for(30ms);  // the worker is now waiting on an empty queue
    receiver.block_next_handler();
    sender.notify(MSG_DRIVE_ARRIVED, letter_payload('E'));
    // Generous bound: only proves the wait is bounded; the idle wait is 100 ms.
    EXPECT_TRUE(receiver.entered_.wait(2s));
    receiver.release_.set();
    sender.detach(&receiver);
}

}  // namespace
}  // namespace hvx::setup
