// The lock-file instance rule on Windows: an exclusive lock on
// "<folder>\<name>.lock", and a local named pipe, named after the lock
// file's full path, on which the first instance listens for "come to the
// front" requests.

#include "platform/updater_services.h"

#include "platform/safe_file_name.h"
#include "platform/windows/windows_instance_pipe.h"
#include "platform/windows/windows_text.h"

#include <windows.h>

namespace hvx::platform {

namespace {

// Both acquiring the lock and asking its holder to the front build the path here, so the two sides
// agree on the file.
std::wstring lock_file_path(const std::string& folder, const std::string& name) {
    return windows::widen(folder + "\\" + safe_file_name(name) + ".lock");
}

// The full path makes a relative and an absolute spelling of one folder lead to the same pipe.
// GetFullPathNameW returns 0 on failure and the needed size when the buffer is too small; in both
// cases the path is used as given.
std::wstring pipe_for(const std::wstring& lock_path) {
    wchar_t full[MAX_PATH * 2];
    DWORD length = ::GetFullPathNameW(lock_path.c_str(), MAX_PATH * 2, full, nullptr);
    return windows::instance_pipe_name(length > 0 && length < MAX_PATH * 2 ? std::wstring(full, length) : lock_path);
}

class FileInstanceLock : public InstanceLock {
public:
    FileInstanceLock(HANDLE lock_file, const std::wstring& pipe) : lock_file_(lock_file), listener_(pipe) {}
    ~FileInstanceLock() override { ::CloseHandle(lock_file_); }  // closing releases the lock
    void set_raise_handler(std::function<bool()> handler) override { listener_.set_handler(std::move(handler)); }

private:
    HANDLE lock_file_;
    windows::RaiseListener listener_;
};

}  // namespace

InstanceResult acquire_file_instance_lock(const std::string& folder, const std::string& name,
                                          std::unique_ptr<InstanceLock>& lock, int& os_error) {
    const std::wstring path = lock_file_path(folder, name);
    // Sharing for read and write lets a second instance open the file too, so the lock below
    // decides who is first, not the open. A lock file left on disk by an ended instance therefore
    // does not count as a running one.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        os_error = windows::last_errno();
        return InstanceResult::Failed;
    }
    OVERLAPPED at{};
    // Locks one byte at offset 0, which Windows allows even in an empty file, and fails at once
    // instead of waiting for the holder.
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        // Read before CloseHandle, which may replace the last error.
        DWORD error = ::GetLastError();
        ::CloseHandle(file);
        // Another holder is an expected outcome, so os_error stays untouched here.
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
            return InstanceResult::AlreadyRunning;
        os_error = windows::errno_from_win32(error);
        return InstanceResult::Failed;
    }
    // The pipe is created only once the lock is held; the new object takes over the file handle
    // and closes it.
    lock = std::make_unique<FileInstanceLock>(file, pipe_for(path));
    return InstanceResult::First;
}

bool ask_file_instance_to_front(const std::string& folder, const std::string& name) {
    return windows::ask_pipe_to_front(pipe_for(lock_file_path(folder, name)));
}

}  // namespace hvx::platform
