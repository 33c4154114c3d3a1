// Wall-clock latency of the recorder link, measured through the same wiring
// the main window uses, on the virtual bus with one kind-3 recorder (R45).
// Each iteration times one user-visible round: the figure is the time until
// the window's reaction receives the record. Reported as manual time (mean)
// plus the median and 90th percentile of the iterations.

#include "setup_tool/link/device_state_record.h"
#include "setup_tool/link/tests/link_rig.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace hvx::setup {
namespace {

using clock_type = std::chrono::steady_clock;
using testing::link_rig;
constexpr auto kWait = std::chrono::seconds(10);

// Stops the run with a message instead of timing a broken link.
#define BENCH_CHECK(cond, what)             \
    do {                                    \
        if (!(cond)) {                      \
            state.SkipWithError(what);      \
            return;                         \
        }                                   \
    } while (0)

void report(benchmark::State& state, std::vector<double> ms) {
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p90_ms"] = ms[std::min(ms.size() - 1, ms.size() * 9 / 10)];
    state.counters["max_ms"] = ms.back();
}

// A served R45 recorder on drive E, fully read once.
bool serve_kind3_recorder(link_rig& link) {
    if (!link.add_recorder("r45", 'E', sim::factory_state("R45")).empty())
        return false;
    link.start(false);  // no message logs: the window's wiring without tracing
    return link.window.wait_for_count(1, kWait) && link.settle();
}

// Arrival of the recorder until its device-state record, after its three
// chunks, reaches the window's reaction. Argument 0: the window's scan (one
// arrival message per free letter D-Z, as on a device-arrival notification);
// argument 1: the single arrival message for the recorder's letter.
void BM_ArrivalToShown(benchmark::State& state) {
    link_rig link;
    BENCH_CHECK(serve_kind3_recorder(link), "the recorder was never shown");
    const bool full_scan = state.range(0) == 0;
    std::vector<double> samples;
    for (auto _ : state) {
        // Untimed: the recorder leaves and is forgotten, then is plugged back.
        std::size_t before = link.window.count();
        BENCH_CHECK(link.bus.unplug("r45").empty(), "unplug failed");
        link.recorder.check_known_drives();
        BENCH_CHECK(link.window.wait_for_count(before + 1, kWait) && link.settle(), "removal never reached the window");
        BENCH_CHECK(link.bus.plug("r45").empty(), "plug failed");

        before = link.window.count();
        auto start = clock_type::now();
        if (full_scan)
            link.recorder.scan();
        else
            link.recorder.notify(MSG_DRIVE_ARRIVED, letter_payload('E'));
        bool shown = link.window.wait_for_count(before + 1, kWait);
        auto end = clock_type::now();
        BENCH_CHECK(shown, "the arrival never reached the window");
        auto seen = link.window.seen();
        BENCH_CHECK(seen.back().type == MSG_DEVICE_STATE && seen.back().data[record::chunk_index] == 2,
                    "the window heard something other than the complete record");
        std::chrono::duration<double> elapsed = end - start;
        state.SetIterationTime(elapsed.count());
        samples.push_back(elapsed.count() * 1000.0);
        BENCH_CHECK(link.settle(), "the link never went quiet");
    }
    report(state, std::move(samples));
}

// A settings send with settings byte 9 = 5 (block, chunks 2 and 1, chunk 0)
// until the final re-read, after the chunk-0 write and its three chunks,
// reaches the window's reaction (the second device-state record of the send).
void BM_SettingsWithScheduleToFinalReread(benchmark::State& state) {
    link_rig link;
    BENCH_CHECK(serve_kind3_recorder(link), "the recorder was never shown");
    std::array<std::uint8_t, 48> block;
    {
        std::lock_guard guard(link.model.lock);
        block = link.model.settings_block;
    }
    block[9] = 5;
    std::vector<double> samples;
    std::uint8_t round = 0;
    for (auto _ : state) {
        block[20] = ++round;  // a new value each time, so every write changes the recorder
        std::size_t before = link.window.count();
        auto start = clock_type::now();
        link.bridge.send_settings(block);
        bool shown = link.window.wait_for_count(before + 2, kWait);
        auto end = clock_type::now();
        BENCH_CHECK(shown, "the final re-read never reached the window");
        BENCH_CHECK(link.window.seen().back().data[record::settings + 20] == round,
                    "the final record does not hold what was written");
        std::chrono::duration<double> elapsed = end - start;
        state.SetIterationTime(elapsed.count());
        samples.push_back(elapsed.count() * 1000.0);
        BENCH_CHECK(link.settle(), "the link never went quiet");
    }
    report(state, std::move(samples));
}

BENCHMARK(BM_ArrivalToShown)
    ->ArgName("single_message")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsWithScheduleToFinalReread)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hvx::setup

BENCHMARK_MAIN();
