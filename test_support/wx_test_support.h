#pragma once
// Helpers for tests that run real wx windows (under Xvfb in CI).

#include <chrono>
#include <functional>

namespace hvx::testing {

// Runs the GUI event loop for about `duration`.
void run_event_loop_for(std::chrono::milliseconds duration);
// Runs the event loop until `done` holds or the timeout passes; returns done().
// The timeout only stops a test whose event never comes, so it is never less
// than kLeastCeiling, whatever the caller asks: a sanitizer build on a loaded
// machine takes many times the usual time to get there.
inline constexpr std::chrono::milliseconds kLeastCeiling = std::chrono::minutes(2);
bool run_event_loop_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = kLeastCeiling);

}  // namespace hvx::testing
