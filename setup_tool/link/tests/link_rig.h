#pragma once
// The setup tool's recorder link as the main window builds it, over a fresh
// simulator folder: the two real modules wired in the window's order with
// their own workers, the virtual platform, and a stand-in for the window's
// reaction. Shared by the end-to-end tests and the link's benchmark.

#include "setup_tool/link/app_module_bridge.h"
#include "setup_tool/link/dvr_interface.h"
#include "setup_tool/link/message_log.h"
#include "simulator/sim_folder.h"
#include "test_support/temp_folder.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace hvx::setup::testing {

// A real module that also counts what reaches its queue and what it has
// handled, so a caller can wait until the whole link has gone quiet.
template <class Module>
class counted : public Module {
public:
    using Module::Module;
    ~counted() override { this->shut_down(); }

    void enqueue(message* m) override {
        std::uint32_t type = m->type;  // once queued, the message may be handled and freed at any time
        if (type != MSG_STOP)
            ++queued;
        Module::enqueue(m);
        if (after_enqueue)
            after_enqueue(type);
    }
    void handle(const message& m) override {
        if (before_handle)
            before_handle(m);
        Module::handle(m);
        ++handled;
    }
    bool idle() const { return queued == handled; }

    std::atomic<int> queued{0};
    std::atomic<int> handled{0};
    // Hooks, set before the workers start: one runs on the worker just before a
    // message is handled, the other on the sender's thread once it is queued.
    std::function<void(const message&)> before_handle;
    std::function<void(std::uint32_t type)> after_enqueue;
};

// What the main window's reaction received, in arrival order.
class window_side {
public:
    void react(std::uint32_t type, const payload& data) {
        {
            std::lock_guard guard(lock_);
            seen_.push_back({type, data});
        }
        changed_.notify_all();
    }
    std::vector<logged_message> seen() const {
        std::lock_guard guard(lock_);
        return seen_;
    }
    std::vector<std::uint32_t> types() const {
        std::vector<std::uint32_t> out;
        for (const auto& m : seen())
            out.push_back(m.type);
        return out;
    }
    std::size_t count() const {
        std::lock_guard guard(lock_);
        return seen_.size();
    }
    bool wait_for_count(std::size_t n, std::chrono::milliseconds timeout) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, timeout, [&] { return seen_.size() >= n; });
    }
    void clear() {
        std::lock_guard guard(lock_);
        seen_.clear();
    }

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<logged_message> seen_;
};

class link_rig {
public:
    link_rig()
        : bus(folder.path()),
          platform_(platform::make_virtual_platform(folder.path().string())),
          bridge(*platform_, model, [this](std::uint32_t t, const payload& p) { window.react(t, p); },
                 [this](int box) { boxes.push_back(box); }),
          recorder(*platform_) {
        // Locks beside this rig's bus, as HVX_SIM would put them: tests in
        // other processes never share them.
        recorder.set_lock_folder(folder.path());
    }

    ~link_rig() {
        // Tear-down order of the main window.
        recorder.detach(&recorder);
        recorder.detach(&bridge);
        bridge.detach(&recorder);
        recorder.detach(&traffic);
        bridge.detach(&requests);
    }

    // A recorder named `name` on drive `letter`, plugged in. Empty or the reason.
    std::string add_recorder(const std::string& name, char letter, const sim::RecorderState& state,
                             bool card = true, bool marker_files = false, bool recordings = false) {
        sim::SimFolder::CreateOptions o;
        o.description.letter = letter;
        o.letter_given = true;
        o.state = state;
        o.card = card;
        o.marker_files = marker_files;
        o.recordings = recordings;
        return bus.create(name, o);
    }
    std::optional<sim::RecorderState> state_of(const std::string& name, std::string* error = nullptr) {
        return sim::load_state(bus.state_file(name), error);
    }

    // Wiring and start of the main window, then its first scan. With `trace`
    // two message logs watch both subjects, as HVX_TRACE does in the window.
    void start(bool trace = true) {
        bridge.attach(&recorder);
        recorder.attach(&bridge);
        recorder.attach(&recorder);
        if (trace) {
            recorder.attach(&traffic);  // everything the recorder module's subject carries
            bridge.attach(&requests);   // everything the bridge sends
            traffic.start_worker();
            requests.start_worker();
        }
        bridge.start_worker();
        recorder.start_worker();
        recorder.scan();
    }

    // Waits until no module has anything queued or in hand, twice in a row with
    // nothing sent in between.
    bool settle(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        auto snapshot = [&] {
            bool idle = recorder.idle() && bridge.idle() && traffic.idle() && requests.idle();
            int total = recorder.queued + bridge.queued + traffic.queued + requests.queued;
            return std::make_pair(idle, total);
        };
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            auto first = snapshot();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (first.first && snapshot() == first)
                return true;
        }
        return false;
    }

    std::vector<logged_message> sent_by_recorder_side(std::uint32_t type) const { return of_type(type, traffic); }
    std::vector<logged_message> sent_by_bridge(std::uint32_t type) const { return of_type(type, requests); }

    hvx::testing::temp_folder folder;
    sim::SimFolder bus;
    std::unique_ptr<platform::Platform> platform_;
    recorder_data_model model;
    window_side window;
    std::vector<int> boxes;  // the bridge shows boxes on its caller's thread
    counted<message_log> traffic;
    counted<message_log> requests;
    counted<app_module_bridge> bridge;
    counted<dvr_interface> recorder;

private:
    static std::vector<logged_message> of_type(std::uint32_t type, const message_log& log) {
        std::vector<logged_message> out;
        for (const auto& m : log.messages())
            if (m.type == type)
                out.push_back(m);
        return out;
    }
};

}  // namespace hvx::setup::testing
