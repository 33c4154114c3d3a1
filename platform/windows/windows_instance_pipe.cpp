/*
 * Carries a one-byte request from a later instance to the first one over a local named pipe, and a
 * one-byte answer back. On the listening side one thread waits for a client, serves it,
 * disconnects it and waits again until the stop event is set. Both sides use overlapped calls
 * completed through finish(), which gives the waits a time limit, a stop event or both. The
 * listener's connect, read and write share one event, which works because only one of them is in
 * flight at a time.
 */
#include "platform/windows/windows_instance_pipe.h"

#include "platform/windows/windows_handle.h"

#include <cstdio>
#include <cwctype>
#include <mutex>
#include <thread>

namespace hvx::platform::windows {

namespace {

// Waits for an overlapped operation for at most `ms` (or until `stop` is
// set); cancels it otherwise, and returns only once the system is done with
// the buffer.
bool finish(HANDLE file, OVERLAPPED& op, BOOL started, DWORD ms, DWORD& moved, HANDLE stop = nullptr) {
    // A pending operation is the normal case. With any other error nothing is in flight, so there
    // is nothing to wait for or cancel. No call that changes the last error may come between the
    // operation and this test.
    if (!started && ::GetLastError() != ERROR_IO_PENDING)
        return false;
    HANDLE events[2] = {op.hEvent, stop};
    DWORD woke = ::WaitForMultipleObjects(stop ? 2 : 1, events, FALSE, ms);
    // Reached on a timeout, on stop and on a failed wait. The blocking GetOverlappedResult matters
    // because the callers keep `op` and the one-byte buffer on their stacks. An operation that
    // completes just before the cancel still counts as failed.
    if (woke != WAIT_OBJECT_0) {
        ::CancelIo(file);
        ::GetOverlappedResult(file, &op, &moved, TRUE);
        return false;
    }
    return ::GetOverlappedResult(file, &op, &moved, FALSE) != 0;
}

}  // namespace

// The key is hashed because a pipe name cannot contain the backslashes of a path. Slashes and case
// are folded first, so "C:/App/x.lock" and "c:\app\X.lock" give the same name. The result has 38
// characters (9 for the pipe prefix, 13 for the fixed text, 16 hex digits) and fits the array.
std::wstring instance_pipe_name(const std::wstring& key) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (wchar_t c : key) {
        wchar_t folded = c == L'/' ? L'\\' : wchar_t(std::towlower(c));
        hash = (hash ^ std::uint64_t(folded)) * 1099511628211ull;
    }
    wchar_t name[64];
    std::swprintf(name, 64, L"\\\\.\\pipe\\hvx-instance-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

// The thread starts at the end of the constructor, when the handles, the mutex and the handler
// exist. If a handle could not be made no thread runs, and set_handler() still works but has no
// effect.
struct RaiseListener::State {
    explicit State(const std::wstring& pipe_name) {
        pipe.reset(::CreateNamedPipeW(pipe_name.c_str(),
                                      PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                      16, 16, 0, nullptr));
        // Manual reset: once set, stop stays set, so every later wait and check sees it.
        stop.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        event.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (pipe.valid() && stop.valid() && event.valid())
            listener = std::thread([this] { listen_loop(); });
    }

    ~State() {
        if (listener.joinable()) {
            ::SetEvent(stop.get());
            // The thread uses the members, so it must end before they are destroyed. A handler
            // that is still running delays this until it returns.
            listener.join();
        }
    }

    void listen_loop() {
        for (;;) {
            OVERLAPPED connect{};
            connect.hEvent = event.get();
            ::ResetEvent(event.get());
            BOOL started = ::ConnectNamedPipe(pipe.get(), &connect);
            DWORD moved = 0;
            // A client that connected before ConnectNamedPipe was called makes it return false
            // with ERROR_PIPE_CONNECTED, which is a good connection and not a failure.
            bool connected = (!started && ::GetLastError() == ERROR_PIPE_CONNECTED) ||
                             finish(pipe.get(), connect, started, INFINITE, moved, stop.get());
            if (::WaitForSingleObject(stop.get(), 0) == WAIT_OBJECT_0)
                return;
            if (connected)
                serve();
            ::DisconnectNamedPipe(pipe.get());
        }
    }

    void serve() {
        char request = 0;
        DWORD moved = 0;
        OVERLAPPED read{};
        read.hEvent = event.get();
        ::ResetEvent(event.get());
        // A client that connects but sends nothing holds up the listener for one second at most.
        if (!finish(pipe.get(), read, ::ReadFile(pipe.get(), &request, 1, nullptr, &read), 1000, moved, stop.get()) ||
            moved != 1 || request != 'R')
            return;
        std::function<bool()> raise;
        {
            // Copied under the mutex but called outside it, so a slow handler does not block
            // set_handler() and may even call it.
            std::lock_guard lock(mutex);
            raise = handler;
        }
        // Without a handler the answer is '0', which the asking side reports as false.
        char answer = raise && raise() ? '1' : '0';
        OVERLAPPED write{};
        write.hEvent = event.get();
        ::ResetEvent(event.get());
        // The flush waits until the client has read the answer; the disconnect that follows in
        // listen_loop() would discard unread bytes.
        if (finish(pipe.get(), write, ::WriteFile(pipe.get(), &answer, 1, nullptr, &write), 1000, moved, stop.get()))
            ::FlushFileBuffers(pipe.get());
    }

    Handle pipe, stop, event;
    std::thread listener;
    std::mutex mutex;
    std::function<bool()> handler;
};

RaiseListener::RaiseListener(const std::wstring& pipe) : state_(std::make_unique<State>(pipe)) {}
RaiseListener::~RaiseListener() = default;

void RaiseListener::set_handler(std::function<bool()> handler) {
    std::lock_guard lock(state_->mutex);
    state_->handler = std::move(handler);
}

bool ask_pipe_to_front(const std::wstring& pipe) {
    Handle client;
    // A successful wait does not reserve the pipe: another client may take it first, hence the
    // further tries.
    for (int attempt = 0; attempt < 3 && !client.valid(); ++attempt) {
        // SECURITY_IDENTIFICATION lets the pipe's server learn who the client is but not act in
        // its name.
        client.reset(::CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
        // Busy while the holder answers another request.
        if (!client.valid() && (::GetLastError() != ERROR_PIPE_BUSY || !::WaitNamedPipeW(pipe.c_str(), 1000)))
            return false;
    }
    if (!client.valid())
        return false;
    // The request comes from the program the user just started, which may
    // hand the foreground on; without this the holder's window only flashes.
    ULONG holder = 0;
    if (::GetNamedPipeServerProcessId(client.get(), &holder))
        ::AllowSetForegroundWindow(holder);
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
    // The three seconds include the time the holder's handler takes; a slower answer counts as no.
    return finish(client.get(), read, ::ReadFile(client.get(), &answer, 1, nullptr, &read), 3000, moved) &&
           moved == 1 && answer == '1';
}

}  // namespace hvx::platform::windows
