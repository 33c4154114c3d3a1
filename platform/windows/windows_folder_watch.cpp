// Folder changes on Windows: a change notification handle on the folder and
// an auto-reset event for wake(), waited on together.

#include "platform/folder_watch.h"

#include <windows.h>

namespace hvx::platform {

namespace {

class WindowsFolderWatch : public FolderWatch {
public:
    explicit WindowsFolderWatch(const std::filesystem::path& folder)
        : wake_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
          change_(::FindFirstChangeNotificationW(
              folder.c_str(), FALSE,
              FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                  FILE_NOTIFY_CHANGE_SIZE)) {}
    ~WindowsFolderWatch() override {
        if (change_ != INVALID_HANDLE_VALUE)
            ::FindCloseChangeNotification(change_);
        if (wake_)
            ::CloseHandle(wake_);
    }

    void wait(std::chrono::milliseconds timeout) override {
        HANDLE handles[2];
        DWORD count = 0;
        if (wake_)
            handles[count++] = wake_;
        if (change_ != INVALID_HANDLE_VALUE)
            handles[count++] = change_;
        DWORD ms = DWORD(timeout.count());
        if (count == 0) {
            ::Sleep(ms);
            return;
        }
        DWORD result = ::WaitForMultipleObjects(count, handles, FALSE, ms);
        // The notification stays signalled until it is asked for the next change.
        if (change_ != INVALID_HANDLE_VALUE && result == WAIT_OBJECT_0 + count - 1)
            ::FindNextChangeNotification(change_);
    }

    void wake() override {
        if (wake_)
            ::SetEvent(wake_);
    }

private:
    HANDLE wake_;
    HANDLE change_;
};

}  // namespace

std::unique_ptr<FolderWatch> watch_folder(const std::filesystem::path& folder) {
    return std::make_unique<WindowsFolderWatch>(folder);
}

}  // namespace hvx::platform
