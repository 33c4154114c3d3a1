// Windows backend of the updater services: the class from the system
// version, membership of the Administrators group, the user's interface
// language, the system's error texts, the named-mutex instance rule, the
// autoplay setting of the user's shell, and the closing of system pop-ups.

#include "platform/windows/windows_backend.h"
#include "platform/windows/windows_handle.h"
#include "platform/windows/windows_instance_pipe.h"
#include "platform/windows/windows_os_class.h"
#include "platform/windows/windows_text.h"

#include <cerrno>
#include <cstring>
#include <mutex>

namespace hvx::platform::windows {

namespace {

constexpr wchar_t kNtvdm64HotfixKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Hotfix\\NtVdm64";
constexpr wchar_t kAutoplayKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers";
constexpr wchar_t kDisableAutoplay[] = L"DisableAutoplay";
// The unsafe-removal notice's title among the hot-plug module's strings.
constexpr UINT kUnsafeRemovalTitleId = 330;

bool key_exists(HKEY root, const wchar_t* path) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

// The Win32 code whose system text describes an errno value the backend
// reported, or 0 when there is none.
DWORD win32_for_errno(int error) {
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EACCES: return ERROR_ACCESS_DENIED;
    case EBUSY: return ERROR_BUSY;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ETIMEDOUT: return ERROR_SEM_TIMEOUT;
    case ENODEV: return ERROR_DEVICE_NOT_CONNECTED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOSPC: return ERROR_DISK_FULL;
    case EIO: return ERROR_IO_DEVICE;
    default: return 0;
    }
}

// Mutex names may not hold a backslash outside the namespace prefix, and a
// name taken from configuration must not choose the global namespace.
std::wstring mutex_name(const std::string& name) {
    std::wstring wide = widen(name);
    for (wchar_t& c : wide)
        if (c == L'\\')
            c = L'_';
    return wide;
}

// The pipe of the mutex rule: the same name in the same logon session.
std::wstring mutex_pipe(const std::wstring& name) {
    DWORD session = 0;
    ::ProcessIdToSessionId(::GetCurrentProcessId(), &session);
    return instance_pipe_name(L"mutex:" + std::to_wstring(session) + L":" + name);
}

class MutexInstanceLock : public InstanceLock {
public:
    MutexInstanceLock(Handle mutex, const std::wstring& pipe) : mutex_(std::move(mutex)), listener_(pipe) {}
    void set_raise_handler(std::function<bool()> handler) override { listener_.set_handler(std::move(handler)); }

private:
    Handle mutex_;  // kept for the program's life; the system drops it with the process
    RaiseListener listener_;
};

class WindowsUpdaterServices : public UpdaterServices {
public:
    std::string name() const override { return "windows"; }

    int os_class() override {
        std::call_once(class_once_, [this] {
            const SystemVersion version = running_system_version();
            const bool hotfix = version.major == 6 && version.minor == 0 &&
                                key_exists(HKEY_LOCAL_MACHINE, kNtvdm64HotfixKey);
            os_class_ = os_class_from_version(version, hotfix);
        });
        return os_class_;
    }

    bool is_user_admin() override {
        SID_IDENTIFIER_AUTHORITY nt_authority = SECURITY_NT_AUTHORITY;
        PSID administrators = nullptr;
        if (!::AllocateAndInitializeSid(&nt_authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                        0, 0, 0, 0, &administrators))
            return false;
        BOOL member = FALSE;
        if (!::CheckTokenMembership(nullptr, administrators, &member))
            member = FALSE;
        ::FreeSid(administrators);
        return member != FALSE;
    }

    // The vendor commands need an administrator's handle on Windows.
    DeviceReach device_reach(const std::string& program) override {
        if (is_user_admin())
            return {true, DeviceReachRoute::RawIo, {}};
        return {false, DeviceReachRoute::InstallRule,
                "this user may not send the player's commands: start " + program + " as administrator"};
    }

    std::uint16_t user_default_language() override { return ::GetUserDefaultUILanguage(); }

    // The backend reports errno-style numbers; the system's own (translated)
    // text is used where one matches, the C library's otherwise.
    std::string os_error_text(int error) override {
        if (DWORD code = win32_for_errno(error))
            return win32_error_text(code);
        return std::strerror(error);
    }

    InstanceResult acquire_instance(const std::string& name, std::unique_ptr<InstanceLock>& lock,
                                    int& os_error) override {
        const std::wstring wide = mutex_name(name);
        Handle mutex(::CreateMutexW(nullptr, FALSE, wide.c_str()));
        const DWORD error = ::GetLastError();
        if (!mutex.valid()) {
            // Another user's instance holds a mutex of this name.
            if (error == ERROR_ACCESS_DENIED)
                return InstanceResult::AlreadyRunning;
            os_error = errno_from_win32(error);
            return InstanceResult::Failed;
        }
        if (error == ERROR_ALREADY_EXISTS)
            return InstanceResult::AlreadyRunning;
        lock = std::make_unique<MutexInstanceLock>(std::move(mutex), mutex_pipe(wide));
        return InstanceResult::First;
    }

    bool ask_instance_to_front(const std::string& name) override {
        return ask_pipe_to_front(mutex_pipe(mutex_name(name)));
    }

    // "DisableAutoplay" of the user's shell exists from Vista on; older
    // systems have no such setting to change or restore.
    std::optional<bool> read_autoplay_open() override {
        if (running_system_version().major <= 5)
            return std::nullopt;
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, kAutoplayKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            return std::nullopt;
        DWORD value = 0, type = 0, size = sizeof value;
        LONG rc = ::RegQueryValueExW(key, kDisableAutoplay, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        ::RegCloseKey(key);
        if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
            return std::nullopt;
        return value == 0;
    }

    bool write_autoplay_open(bool open) override {
        if (running_system_version().major <= 5)
            return false;
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, kAutoplayKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
            return false;
        const DWORD value = open ? 0 : 1;
        LONG rc = ::RegSetValueExW(key, kDisableAutoplay, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                   sizeof value);
        ::RegCloseKey(key);
        return rc == ERROR_SUCCESS;
    }

    // Posted, not sent: a pop-up whose program hangs must not hang the closer.
    bool close_windows_titled(const std::string& title) override {
        const std::wstring wide = widen(title);
        const DWORD self = ::GetCurrentProcessId();
        bool closed = false;
        HWND window = nullptr;
        while ((window = ::FindWindowExW(nullptr, window, nullptr, wide.c_str())) != nullptr) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            if (owner == self)
                continue;  // only other programs' windows
            if (::PostMessageW(window, WM_CLOSE, 0, 0))
                closed = true;
        }
        return closed;
    }

    std::optional<std::string> unsafe_removal_notice_title() override {
        if (os_class() != 2)
            return std::nullopt;
        HMODULE module = static_cast<HMODULE>(load_system_library(L"hotplug.dll", LOAD_LIBRARY_AS_DATAFILE));
        if (!module)
            return std::nullopt;
        wchar_t text[256] = {};
        int length = ::LoadStringW(module, kUnsafeRemovalTitleId, text, 256);
        ::FreeLibrary(module);
        if (length <= 0)
            return std::nullopt;
        return narrow(text, std::size_t(length));
    }

private:
    std::once_flag class_once_;
    int os_class_ = 10;
};

}  // namespace

std::unique_ptr<UpdaterServices> make_windows_updater_services() {
    return std::make_unique<WindowsUpdaterServices>();
}

}  // namespace hvx::platform::windows
