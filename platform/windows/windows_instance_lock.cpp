// The lock-file instance rule on Windows: an exclusive lock on
// "<folder>\<name>.lock", and a local named pipe on which the first instance
// listens for "come to the front" requests. The pipe's name is derived from
// the lock file's full path, so two folders never share a pipe.

#include "platform/updater_services.h"
#include "platform/windows/windows_text.h"

#include <cstdio>
#include <cwctype>
#include <functional>
#include <mutex>
#include <thread>
#include <windows.h>

namespace hvx::platform {

namespace {

std::string safe_file_name(const std::string& name) {
    std::string out;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '-';
        out += ok ? c : '_';
    }
    if (out.empty() || out[0] == '.')
        out.insert(out.begin(), '_');
    return out;
}

std::wstring lock_file_path(const std::string& folder, const std::string& name) {
    return windows::widen(folder + "\\" + safe_file_name(name) + ".lock");
}

// File names are compared without case on Windows, so the pipe name is made
// from the full path in lower case.
std::wstring pipe_name(const std::wstring& lock_path) {
    wchar_t full[MAX_PATH * 2];
    DWORD length = ::GetFullPathNameW(lock_path.c_str(), MAX_PATH * 2, full, nullptr);
    std::wstring path = length > 0 && length < MAX_PATH * 2 ? std::wstring(full, length) : lock_path;
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (wchar_t c : path) {
        wchar_t folded = c == L'/' ? L'\\' : wchar_t(std::towlower(c));
        hash = (hash ^ std::uint64_t(folded)) * 1099511628211ull;
    }
    wchar_t name[64];
    std::swprintf(name, 64, L"\\\\.\\pipe\\hvx-instance-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

class Handle {
public:
    explicit Handle(HANDLE h = nullptr) : h_(h) {}
    ~Handle() {
        if (valid())
            ::CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void reset(HANDLE h) {
        if (valid())
            ::CloseHandle(h_);
        h_ = h;
    }
    bool valid() const { return h_ && h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

// Waits for an overlapped operation for at most `ms`; cancels it on a timeout.
bool finish(HANDLE file, OVERLAPPED& op, BOOL started, DWORD ms, DWORD& moved, HANDLE stop = nullptr) {
    if (!started && ::GetLastError() != ERROR_IO_PENDING)
        return false;
    HANDLE events[2] = {op.hEvent, stop};
    DWORD woke = ::WaitForMultipleObjects(stop ? 2 : 1, events, FALSE, ms);
    if (woke != WAIT_OBJECT_0) {
        ::CancelIo(file);
        ::GetOverlappedResult(file, &op, &moved, TRUE);
        return false;
    }
    return ::GetOverlappedResult(file, &op, &moved, FALSE) != 0;
}

class PipeInstanceLock : public InstanceLock {
public:
    PipeInstanceLock(HANDLE lock_file, const std::wstring& pipe) : lock_file_(lock_file) {
        // The first instance of the pipe, or none: a program that already
        // holds this name must not receive our requests.
        pipe_ = ::CreateNamedPipeW(pipe.c_str(),
                                   PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 16,
                                   16, 0, nullptr);
        stop_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (pipe_ != INVALID_HANDLE_VALUE && stop_)
            listener_ = std::thread([this] { listen_loop(); });
    }

    ~PipeInstanceLock() override {
        if (listener_.joinable()) {
            ::SetEvent(stop_);
            listener_.join();
        }
        if (pipe_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(pipe_);
        if (stop_)
            ::CloseHandle(stop_);
        ::CloseHandle(lock_file_);
    }

    void set_raise_handler(std::function<bool()> handler) override {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }

private:
    void listen_loop() {
        Handle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!event.valid())
            return;
        for (;;) {
            OVERLAPPED connect{};
            connect.hEvent = event.get();
            ::ResetEvent(event.get());
            BOOL started = ::ConnectNamedPipe(pipe_, &connect);
            DWORD moved = 0;
            bool connected = false;
            if (!started && ::GetLastError() == ERROR_PIPE_CONNECTED) {
                connected = true;
            } else {
                connected = finish(pipe_, connect, started, INFINITE, moved, stop_);
            }
            if (::WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0)
                return;
            if (connected)
                serve(event.get());
            ::DisconnectNamedPipe(pipe_);
        }
    }

    void serve(HANDLE event) {
        char request = 0;
        OVERLAPPED read{};
        read.hEvent = event;
        ::ResetEvent(event);
        DWORD moved = 0;
        BOOL started = ::ReadFile(pipe_, &request, 1, nullptr, &read);
        if (!finish(pipe_, read, started, 1000, moved, stop_) || moved != 1 || request != 'R')
            return;
        std::function<bool()> handler;
        {
            std::lock_guard lock(mutex_);
            handler = handler_;
        }
        char answer = handler && handler() ? '1' : '0';
        OVERLAPPED write{};
        write.hEvent = event;
        ::ResetEvent(event);
        started = ::WriteFile(pipe_, &answer, 1, nullptr, &write);
        if (finish(pipe_, write, started, 1000, moved, stop_))
            ::FlushFileBuffers(pipe_);
    }

    HANDLE lock_file_;
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
    HANDLE stop_ = nullptr;
    std::thread listener_;
    std::mutex mutex_;
    std::function<bool()> handler_;
};

}  // namespace

InstanceResult acquire_file_instance_lock(const std::string& folder, const std::string& name,
                                          std::unique_ptr<InstanceLock>& lock, int& os_error) {
    const std::wstring path = lock_file_path(folder, name);
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        os_error = windows::last_errno();
        return InstanceResult::Failed;
    }
    OVERLAPPED at{};
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        DWORD error = ::GetLastError();
        ::CloseHandle(file);
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
            return InstanceResult::AlreadyRunning;
        os_error = windows::errno_from_win32(error);
        return InstanceResult::Failed;
    }
    lock = std::make_unique<PipeInstanceLock>(file, pipe_name(path));
    return InstanceResult::First;
}

bool ask_file_instance_to_front(const std::string& folder, const std::string& name) {
    const std::wstring pipe = pipe_name(lock_file_path(folder, name));
    Handle client;
    for (int attempt = 0; attempt < 3; ++attempt) {
        HANDLE h = ::CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            client.reset(h);
            break;
        }
        // Busy while the holder answers another request.
        if (::GetLastError() != ERROR_PIPE_BUSY || !::WaitNamedPipeW(pipe.c_str(), 1000))
            return false;
    }
    if (!client.valid())
        return false;
    Handle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event.valid())
        return false;
    char request = 'R', answer = 0;
    DWORD moved = 0;
    OVERLAPPED write{};
    write.hEvent = event.get();
    if (!finish(client.get(), write, ::WriteFile(client.get(), &request, 1, nullptr, &write), 3000, moved) ||
        moved != 1)
        return false;
    OVERLAPPED read{};
    read.hEvent = event.get();
    ::ResetEvent(event.get());
    return finish(client.get(), read, ::ReadFile(client.get(), &answer, 1, nullptr, &read), 3000, moved) &&
           moved == 1 && answer == '1';
}

}  // namespace hvx::platform
