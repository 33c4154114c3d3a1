// Processes on Windows: CreateProcessW of this program's own file with a
// command line quoted for the C runtime (no shell sees it), standard handles
// passed by an explicit handle list, WaitForMultipleObjects, consoles by
// GetConsoleMode, a scratch folder in the user's temporary folder.

#include "platform/process.h"
#include "platform/windows/windows_process.h"
#include "platform/windows/windows_text.h"

#include <windows.h>

namespace hvx::platform {

namespace windows {

namespace {

void append_quoted(const std::wstring& arg, std::wstring& line) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    // Backslashes are plain characters except in front of a double quote,
    // where each pair stands for one; the closing quote counts as such.
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            line.append(2 * backslashes + 1, L'\\');
        else
            line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

}  // namespace

bool command_line_for(const std::vector<std::wstring>& args, std::wstring& line) {
    line.clear();
    if (args.empty() || args[0].find(L'"') != std::wstring::npos)
        return false;
    // The program name ends at the first blank unless quoted; backslashes
    // mean nothing in it.
    const std::wstring& name = args[0];
    if (name.empty() || name.find_first_of(L" \t") != std::wstring::npos)
        line = L"\"" + name + L"\"";
    else
        line = name;
    for (std::size_t i = 1; i < args.size(); ++i) {
        line += L' ';
        append_quoted(args[i], line);
    }
    return true;
}

}  // namespace windows

namespace {

class WindowsChild : public ChildProcess {
public:
    explicit WindowsChild(HANDLE process) : process(process) {}
    ~WindowsChild() override { ::CloseHandle(process); }
    const HANDLE process;
};

std::wstring own_program_file() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string problem_text(const std::string& what, DWORD error) {
    return what + ": " + windows::win32_error_text(error);
}

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (ok())
            ::CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

}  // namespace

ChildStart start_own_program(const std::vector<std::string>& args, const std::string& output) {
    ChildStart start;
    const std::wstring program = own_program_file();
    if (program.empty()) {
        start.problem = problem_text("cannot find this program's file", ::GetLastError());
        return start;
    }
    std::vector<std::wstring> wide;
    for (const std::string& a : args)
        wide.push_back(windows::widen(a));
    std::wstring line;
    if (!windows::command_line_for(wide, line)) {
        start.problem = "cannot start a worker process: its name is empty or holds a double quote";
        return start;
    }

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle in(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!in.ok()) {
        start.problem = problem_text("cannot open NUL for a worker process", ::GetLastError());
        return start;
    }
    // One handle for both streams, so their lines interleave as written.
    Handle out(::CreateFileW(windows::widen(output).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.ok()) {
        start.problem = problem_text("cannot create " + output, ::GetLastError());
        return start;
    }

    // Only these two handles reach the worker, not every inheritable one
    // this process happens to hold (another worker's output, say).
    HANDLE handles[2] = {in.get(), out.get()};
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
        start.problem = problem_text("cannot start a worker process", ::GetLastError());
        return start;
    }
    if (!::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, sizeof handles,
                                     nullptr, nullptr)) {
        start.problem = problem_text("cannot start a worker process", ::GetLastError());
        ::DeleteProcThreadAttributeList(attributes);
        return start;
    }
    STARTUPINFOEXW info{};
    info.StartupInfo.cb = sizeof info;
    info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    info.StartupInfo.hStdInput = in.get();
    info.StartupInfo.hStdOutput = out.get();
    info.StartupInfo.hStdError = out.get();
    info.lpAttributeList = attributes;
    PROCESS_INFORMATION process{};
    // The program is named by its file, so nothing on the command line or
    // the search path decides what runs.
    const BOOL started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                          EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &info.StartupInfo, &process);
    const DWORD error = ::GetLastError();
    ::DeleteProcThreadAttributeList(attributes);
    if (!started) {
        start.problem = problem_text("cannot start a worker process", error);
        return start;
    }
    ::CloseHandle(process.hThread);
    start.process = std::make_unique<WindowsChild>(process.hProcess);
    return start;
}

ChildEnd wait_for_any(const std::vector<ChildProcess*>& running, bool& ok) {
    ok = false;
    ChildEnd end;
    if (running.empty())
        return end;
    // At most MAXIMUM_WAIT_OBJECTS at a time: later groups are looked at
    // in turn with short waits.
    const DWORD slice = running.size() > MAXIMUM_WAIT_OBJECTS ? 50 : INFINITE;
    for (;;) {
        for (std::size_t first = 0; first < running.size(); first += MAXIMUM_WAIT_OBJECTS) {
            std::vector<HANDLE> group;
            for (std::size_t i = first; i < running.size() && group.size() < MAXIMUM_WAIT_OBJECTS; ++i)
                group.push_back(static_cast<WindowsChild*>(running[i])->process);
            const DWORD result =
                ::WaitForMultipleObjects(static_cast<DWORD>(group.size()), group.data(), FALSE, slice);
            if (result == WAIT_TIMEOUT)
                continue;
            if (result < WAIT_OBJECT_0 || result >= WAIT_OBJECT_0 + group.size())
                return end;
            end.index = first + (result - WAIT_OBJECT_0);
            DWORD code = 0;
            if (::GetExitCodeProcess(group[result - WAIT_OBJECT_0], &code) && code <= 255)
                end.exit = static_cast<int>(code);
            // Larger codes are the system's (an exception that ended it).
            ok = true;
            return end;
        }
    }
}

bool is_terminal(StandardStream stream) {
    const DWORD which = stream == StandardStream::Input    ? STD_INPUT_HANDLE
                        : stream == StandardStream::Output ? STD_OUTPUT_HANDLE
                                                           : STD_ERROR_HANDLE;
    const HANDLE handle = ::GetStdHandle(which);
    DWORD mode = 0;
    // The null device passes the C runtime's isatty as a character device;
    // only a console has a console mode.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode))
        return false;
    if (stream != StandardStream::Input && !(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING))
        ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    return true;
}

std::string make_private_scratch_folder(const std::string& prefix, std::string& problem) {
    // The user's temporary folder is the user's own; a folder made in it
    // inherits that.
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) {
        problem = problem_text("cannot find the temporary folder", ::GetLastError());
        return {};
    }
    std::wstring base(temp, length);
    if (base.back() != L'\\' && base.back() != L'/')
        base += L'\\';
    const std::wstring stem = base + windows::widen(prefix) + L"-";
    unsigned long long seed = ::GetCurrentProcessId() * 0x9E3779B97F4A7C15ull ^ ::GetTickCount64();
    for (int attempt = 0; attempt < 100; ++attempt) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        wchar_t ending[16];
        for (int i = 0; i < 6; ++i)
            ending[i] = L"abcdefghijklmnopqrstuvwxyz0123456789"[(seed >> (10 + 5 * i)) % 36];
        ending[6] = L'\0';
        const std::wstring folder = stem + ending;
        if (::CreateDirectoryW(folder.c_str(), nullptr))
            return windows::narrow(folder);
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    problem = "cannot make a scratch folder in " + windows::narrow(base);
    return {};
}

}  // namespace hvx::platform
