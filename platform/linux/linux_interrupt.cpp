// Interrupts on Linux: the signal handler only writes a byte into a pipe; a
// thread reads it and runs the handler.

#include "platform/interrupt.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace hvx::platform {

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<int> g_requests{0};
std::mutex g_mutex;
std::function<void()> g_handler;

void OnSignal(int signal) {
    if (g_requests.fetch_add(1) > 0) {
        // Asked twice: the system's own end.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
}

void Watch() {
    char byte = 0;
    while (::read(g_pipe[0], &byte, 1) < 0) {
    }
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> hold(g_mutex);
        handler = g_handler;
    }
    if (handler)
        handler();
}

}  // namespace

void on_interrupt(std::function<void()> handler) {
    {
        std::lock_guard<std::mutex> hold(g_mutex);
        g_handler = std::move(handler);
    }
    static std::once_flag installed;
    std::call_once(installed, [] {
        if (::pipe2(g_pipe, O_CLOEXEC) != 0)
            return;
        std::thread(Watch).detach();
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        for (int signal : {SIGINT, SIGTERM, SIGHUP})
            ::sigaction(signal, &action, nullptr);
    });
}

}  // namespace hvx::platform
