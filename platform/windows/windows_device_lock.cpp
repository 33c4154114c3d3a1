// Device locks on Windows: an exclusive byte-range lock on a file in a folder
// every user can reach, released by the system when the holder exits.

#include "platform/device_lock.h"
#include "platform/windows/windows_backend.h"
#include "platform/windows/windows_text.h"

#include <windows.h>

namespace hvx::platform {

namespace {

class FileLock : public DeviceLock {
public:
    explicit FileLock(HANDLE file) : file_(file) {}
    ~FileLock() override { ::CloseHandle(file_); }  // closing the handle releases its locks

private:
    HANDLE file_;
};

std::wstring environment(const wchar_t* name) {
    wchar_t buffer[MAX_PATH];
    DWORD length = ::GetEnvironmentVariableW(name, buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring();
}

bool usable_folder(const std::wstring& folder) {
    if (folder.empty())
        return false;
    DWORD attributes = ::GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

namespace windows {

std::string windows_device_lock_folder() {
    // The machine-wide data folder, so two users' programs see each other's
    // locks; the user's temporary folder when it cannot be used.
    std::wstring shared = environment(L"ProgramData");
    if (usable_folder(shared)) {
        std::wstring folder = shared + L"\\HVX Cam";
        ::CreateDirectoryW(folder.c_str(), nullptr);
        folder += L"\\locks";
        ::CreateDirectoryW(folder.c_str(), nullptr);
        if (usable_folder(folder))
            return narrow(folder);
    }
    wchar_t temp[MAX_PATH + 1];
    DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH)
        return ".";
    std::wstring folder(temp, length);
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return narrow(folder);
}

}  // namespace windows

DeviceLockAttempt lock_file_exclusively(const std::string& path) {
    DeviceLockAttempt attempt;
    const std::wstring wide = windows::widen(path);
    // Every share mode: another program must be able to open the file to find
    // the lock taken. Read access is enough for a byte-range lock, which is the
    // fall-back when another user's file cannot be opened for writing.
    HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        file = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        attempt.detail = "cannot open the lock file " + path + ": " + windows::win32_error_text(::GetLastError());
        return attempt;
    }
    OVERLAPPED at{};
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
            attempt.result = DeviceLockResult::Busy;
        else
            attempt.detail = "cannot lock " + path + ": " + windows::win32_error_text(error);
        return attempt;
    }
    attempt.result = DeviceLockResult::Locked;
    attempt.lock = std::make_unique<FileLock>(file);
    return attempt;
}

}  // namespace hvx::platform
