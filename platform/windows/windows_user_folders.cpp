// The user's state folder on Windows: the local (not roaming) application
// data folder, as the environment names it, so a test can move it.

#include "platform/user_folders.h"
#include "platform/windows/windows_text.h"

#include <windows.h>

namespace hvx::platform {

std::filesystem::path user_state_folder(std::string& problem) {
    wchar_t buffer[MAX_PATH];
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        const std::filesystem::path folder(std::wstring(buffer, length));
        if (folder.is_absolute())
            return folder;
    }
    problem = "LOCALAPPDATA does not name the local application data folder";
    return {};
}

}  // namespace hvx::platform
