/*
 * Keeps one process-wide clock that runs at real speed or faster by a constant factor. Real time
 * is the same class at scale 1. First use builds the clock from the environment unless one was
 * installed before; a mutex guards the pointer on both paths.
 */
#include "platform/clock.h"

#include <cstdlib>
#include <mutex>
#include <thread>

namespace hvx::platform {

namespace {

std::mutex g_clock_mutex;
std::unique_ptr<Clock> g_clock;

class ScaledClock : public Clock {
public:
    explicit ScaledClock(double scale) : scale_(scale < 1 ? 1 : scale), start_(std::chrono::steady_clock::now()) {}

    std::chrono::milliseconds now() override {
        auto real = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_);
        return std::chrono::milliseconds(static_cast<long long>(real.count() * scale_));
    }
    void sleep(std::chrono::milliseconds duration) override {
        // Divided as a double, so 10 ms at scale 50 sleeps 0.2 ms and is not cut to zero.
        if (duration.count() > 0)
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(duration.count() / scale_));
    }

private:
    double scale_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace

std::unique_ptr<Clock> make_real_clock() { return std::make_unique<ScaledClock>(1.0); }

std::unique_ptr<Clock> make_scaled_clock(double scale) { return std::make_unique<ScaledClock>(scale); }

std::unique_ptr<Clock> make_clock_from_environment() {
    const char* folder = std::getenv("HVX_SIM");
    if (!folder || !*folder)
        return make_real_clock();
    double scale = 50;
    if (const char* text = std::getenv("HVX_SIM_CLOCK_SCALE"); text && *text) {
        char* end = nullptr;
        double value = std::strtod(text, &end);
        if (end && *end == 0 && value >= 1)
            scale = value;
    }
    return make_scaled_clock(scale);
}

Clock& clock() {
    std::lock_guard lock(g_clock_mutex);
    if (!g_clock)
        g_clock = make_clock_from_environment();
    return *g_clock;
}

// The mutex covers only the swap, so keep the returned clock alive while a reference from clock()
// is in use. After installing null, the next clock() reads the environment again.
std::unique_ptr<Clock> install_clock(std::unique_ptr<Clock> clock) {
    std::lock_guard lock(g_clock_mutex);
    std::swap(g_clock, clock);
    return clock;
}

}  // namespace hvx::platform
