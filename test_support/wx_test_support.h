#pragma once
// Helpers for tests that run real wx windows (under Xvfb in CI).

#include <chrono>
#include <functional>

namespace hvx::testing {

// Runs the GUI event loop for about `duration`.
void run_event_loop_for(std::chrono::milliseconds duration);
// Runs the event loop until `done` holds or the timeout passes; returns done().
bool run_event_loop_until(const std::function<bool()>& done,
                          std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace hvx::testing
