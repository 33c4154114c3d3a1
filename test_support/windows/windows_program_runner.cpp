/*
 * Starts a program with CreateProcessW and keeps its process handle to wait on. start_program
 * first builds the command line and the sorted environment block, then opens three inheritable
 * files and names them in an attribute list. Its own copies of the file handles are closed whether
 * or not the start worked, while the process handle passes to windows_program, which closes it in
 * wait or, failing that, in its destructor.
 */
#include "test_support/program_runner.h"

#include "platform/windows/windows_process.h"
#include "platform/windows/windows_text.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <vector>
#include <windows.h>

namespace hvx::testing {

namespace {

using platform::windows::narrow;
using platform::windows::widen;

// The block CreateProcessW takes: entries sorted by name without regard to
// case, each ended by a null, the whole ended by one more.
std::wstring environment_block(const std::vector<std::string>& environment) {
    std::vector<std::wstring> entries;
    for (const auto& e : environment)
        entries.push_back(widen(e));
    auto name_of = [](const std::wstring& entry) {
        // The search starts at index 1 because Windows keeps entries such as "=C:=C:\work", whose
        // name itself begins with an equals sign. That entry gives "=C:", and "Path=C:\bin" gives
        // "PATH".
        std::wstring name = entry.substr(0, entry.find(L'=', 1));
        std::transform(name.begin(), name.end(), name.begin(), [](wchar_t c) { return std::towupper(c); });
        return name;
    };
    // A stable sort leaves entries with the same name in the order the caller gave.
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const std::wstring& a, const std::wstring& b) { return name_of(a) < name_of(b); });
    std::wstring block;
    for (const auto& e : entries) {
        block += e;
        block += L'\0';
    }
    // A=1 and B=2 become A=1, null, B=2, null, null.
    block += L'\0';
    return block;
}

HANDLE inheritable_file(const std::wstring& path, DWORD access, DWORD disposition) {
    // TRUE makes the handle inheritable, which the handle list in start_program requires of its
    // entries.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Sharing lets a test open an output file while the child still has it open.
    return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

class windows_program : public started_program {
public:
    explicit windows_program(HANDLE process) : process_(process) {}
    ~windows_program() override {
        if (process_) {
            ::WaitForSingleObject(process_, INFINITE);
            ::CloseHandle(process_);
        }
    }
    int wait() override {
        // A failed wait keeps the handle, so the destructor still closes it.
        if (!process_ || ::WaitForSingleObject(process_, INFINITE) != WAIT_OBJECT_0)
            return -1;
        DWORD code = 0;
        bool known = ::GetExitCodeProcess(process_, &code);
        ::CloseHandle(process_);
        // Cleared so that a second wait returns -1 and the destructor does not close the handle
        // again.
        process_ = nullptr;
        // Codes above the int range come out negative: 0xC0000005 gives -1073741819.
        return known ? int(code) : -1;
    }

private:
    HANDLE process_;
};

}  // namespace

std::unique_ptr<started_program> start_program(const std::filesystem::path& program,
                                               const std::vector<std::string>& args,
                                               const std::vector<std::string>& environment,
                                               const std::filesystem::path& out_file,
                                               const std::filesystem::path& err_file) {
    std::wstring application = program.wstring();
    std::vector<std::wstring> words{application};
    for (const auto& a : args)
        words.push_back(widen(a));
    std::wstring line;
    // Giving up here, before the files are opened, leaves no handle to close and no output file
    // touched.
    if (!platform::windows::command_line_for(words, line))
        return nullptr;
    std::wstring block = environment_block(environment);

    HANDLE in = inheritable_file(L"NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE out = inheritable_file(out_file.wstring(), GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = inheritable_file(err_file.wstring(), GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION info{};
    bool started = false;
    if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE) {
        // Only these three are inherited: a child (or a process it starts, such
        // as wine's desktop) holding this test's own output pipe would keep
        // CTest waiting after the test ended.
        HANDLE handles[] = {in, out, err};
        // The first call, without a buffer, is expected to fail; it only stores the needed size.
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        std::vector<unsigned char> storage(size);
        auto attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
        if (::InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
            // The list keeps a pointer to `handles` and does not copy it, so the array must live
            // until the list is deleted.
            if (::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                            sizeof handles, nullptr, nullptr)) {
                STARTUPINFOEXW startup{};
                // The size of the extended structure, matching EXTENDED_STARTUPINFO_PRESENT below;
                // the attribute list lies beyond the plain one.
                startup.StartupInfo.cb = sizeof startup;
                // Without this flag the three standard handles are ignored.
                startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
                startup.StartupInfo.hStdInput = in;
                startup.StartupInfo.hStdOutput = out;
                startup.StartupInfo.hStdError = err;
                startup.lpAttributeList = attributes;
                // Inheritance must be TRUE even with a handle list, which only narrows it. The
                // command line is passed as writable memory because CreateProcessW may change it,
                // and the block needs CREATE_UNICODE_ENVIRONMENT because its characters are wide.
                started = ::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                                           CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT,
                                           block.data(), nullptr, &startup.StartupInfo, &info);
            }
            ::DeleteProcThreadAttributeList(attributes);
        }
    }
    for (HANDLE h : {in, out, err})
        if (h != INVALID_HANDLE_VALUE)
            ::CloseHandle(h);
    if (!started)
        return nullptr;
    ::CloseHandle(info.hThread);
    return std::make_unique<windows_program>(info.hProcess);
}

std::vector<std::string> current_environment() {
    std::vector<std::string> result;
    wchar_t* strings = ::GetEnvironmentStringsW();
    if (!strings)
        return result;
    // The strings lie end to end, so each step skips one and its null; an empty string ends the
    // block.
    for (const wchar_t* e = strings; *e; e += std::wcslen(e) + 1)
        result.push_back(narrow(e));
    ::FreeEnvironmentStringsW(strings);
    return result;
}

}  // namespace hvx::testing
