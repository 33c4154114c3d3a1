/*
 * Turns WM_DEVICECHANGE messages into Arrival and RemoveComplete callbacks, which run on a worker
 * thread and not on the caller's. start() ends any earlier watch, then builds a Thread whose
 * worker creates a window, registers it for device interface events and pumps messages until
 * WM_QUIT. The constructor waits for that setup to finish, so the destructor can read
 * window_thread_id without taking the mutex.
 */
#include "platform/windows/windows_device_notifier.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <windows.h>
#include <dbt.h>

namespace hvx::platform::windows {

namespace {

constexpr wchar_t kWindowClass[] = L"HvxDeviceNotifierWindow";

}  // namespace

struct WindowsDeviceNotifier::Thread {
    explicit Thread(Callback cb) : callback(std::move(cb)) {
        // Started in the body rather than the initialiser list: run() uses the mutex, condition
        // variable and flag, which are declared after worker and must be constructed first.
        worker = std::thread([this] { run(); });
        std::unique_lock lock(mutex);
        started.wait(lock, [this] { return ready; });
    }

    // WM_QUIT makes GetMessageW return 0, so the worker leaves its loop and cleans up before join
    // returns. This must not run on the worker itself, for instance from inside the callback,
    // because a thread cannot join itself.
    ~Thread() {
        if (window_thread_id)
            ::PostThreadMessageW(window_thread_id, WM_QUIT, 0, 0);
        if (worker.joinable())
            worker.join();
    }

    void run() {
        HINSTANCE instance = ::GetModuleHandleW(nullptr);
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = window_procedure;
        window_class.hInstance = instance;
        window_class.lpszClassName = kWindowClass;
        ::RegisterClassExW(&window_class);  // fails harmlessly when already registered
        // A hidden top-level window rather than a message-only one: the
        // volume broadcasts reach top-level windows only.
        HWND window =
            ::CreateWindowExW(0, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
        HDEVNOTIFY registration = nullptr;
        if (window) {
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            DEV_BROADCAST_DEVICEINTERFACE_W filter{};
            filter.dbcc_size = sizeof filter;
            filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
            registration = ::RegisterDeviceNotificationW(
                window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
        }
        {
            std::lock_guard lock(mutex);
            // Without a window the id stays 0, which tells the destructor to post nothing and only
            // join the worker, which returns at once.
            window_thread_id = window ? ::GetCurrentThreadId() : 0;
            ready = true;
        }
        started.notify_all();
        if (!window)
            return;
        MSG message;
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        // Cleaned up here and not in the destructor, since a window can be destroyed only by the
        // thread that created it.
        if (registration)
            ::UnregisterDeviceNotification(registration);
        ::DestroyWindow(window);
    }

    // Arrivals and removals of volumes reach every top-level window by
    // broadcast; the registration adds those of every device interface.
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_DEVICECHANGE) {
            // Null until run() has stored the pointer in the window; a message that comes earlier
            // is answered without a callback.
            auto* self = reinterpret_cast<Thread*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
            if (self && self->callback && wparam == DBT_DEVICEARRIVAL)
                self->callback(DeviceChange::Arrival);
            else if (self && self->callback && wparam == DBT_DEVICEREMOVECOMPLETE)
                self->callback(DeviceChange::RemoveComplete);
            return TRUE;
        }
        return ::DefWindowProcW(window, message, wparam, lparam);
    }

    Callback callback;
    std::thread worker;
    std::mutex mutex;
    std::condition_variable started;
    bool ready = false;
    DWORD window_thread_id = 0;
};

WindowsDeviceNotifier::WindowsDeviceNotifier() = default;
WindowsDeviceNotifier::~WindowsDeviceNotifier() { stop(); }

void WindowsDeviceNotifier::start(Callback callback) {
    stop();
    thread_ = std::make_unique<Thread>(std::move(callback));
}

void WindowsDeviceNotifier::stop() { thread_.reset(); }

}  // namespace hvx::platform::windows
