#pragma once
// The one clock through which the updater's device search sleeps and reads
// the time. The Linux backend keeps real time; the virtual backend runs the
// same seconds scaled down (HVX_SIM_CLOCK_SCALE, default 50: one second of the
// product lasts 20 ms), so that whole roads with their fixed pauses run in
// moments on the virtual bus while the product code stays the same.

#include <chrono>
#include <memory>

namespace hvx::platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds in the product's time since an arbitrary start; never goes back.
    virtual std::chrono::milliseconds now() = 0;
    virtual void sleep(std::chrono::milliseconds duration) = 0;
};

// The process-wide clock, created on first use.
Clock& clock();
// Replaces the process-wide clock (tests, tools). Returns the previous one.
std::unique_ptr<Clock> install_clock(std::unique_ptr<Clock> clock);

std::unique_ptr<Clock> make_real_clock();
// One product millisecond lasts 1/`scale` real milliseconds (scale >= 1).
std::unique_ptr<Clock> make_scaled_clock(double scale);
// Scaled (HVX_SIM_CLOCK_SCALE, default 50) when HVX_SIM names a folder, real otherwise.
std::unique_ptr<Clock> make_clock_from_environment();

}  // namespace hvx::platform
