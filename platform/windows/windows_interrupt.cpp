// Interrupts on Windows: the console's control handler already runs on a
// thread of its own, so it calls the handler there.

#include "platform/interrupt.h"

#include <windows.h>

#include <atomic>
#include <mutex>

namespace hvx::platform {

namespace {

std::atomic<int> g_requests{0};
std::mutex g_mutex;
std::function<void()> g_handler;

BOOL WINAPI OnControl(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT)
        return FALSE;
    // Asked twice: the system's own end.
    if (g_requests.fetch_add(1) > 0)
        return FALSE;
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> hold(g_mutex);
        handler = g_handler;
    }
    if (handler)
        handler();
    return TRUE;
}

}  // namespace

void on_interrupt(std::function<void()> handler) {
    {
        std::lock_guard<std::mutex> hold(g_mutex);
        g_handler = std::move(handler);
    }
    static std::once_flag installed;
    std::call_once(installed, [] { ::SetConsoleCtrlHandler(OnControl, TRUE); });
}

}  // namespace hvx::platform
