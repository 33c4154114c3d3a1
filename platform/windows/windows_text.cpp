/*
 * Converts text between UTF-8 and the system's wide strings, and turns Win32 error codes into
 * readable text or errno numbers. Both conversions call the system twice, first to measure and
 * then to fill a string of exactly that size. The error text comes from the system as a wide
 * string and goes out through narrow. last_errno reads the thread's last error, so it has to run
 * before any other call that may overwrite it.
 */
#include "platform/windows/windows_text.h"

#include <cerrno>
#include <windows.h>

namespace hvx::platform::windows {

std::wstring widen(const std::string& utf8) {
    // The system call fails on a length of 0, so empty text is answered here.
    if (utf8.empty())
        return {};
    int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), length);
    return out;
}

std::string narrow(const wchar_t* wide, std::size_t length) {
    if (length == 0)
        return {};
    // The explicit length keeps a terminator out of the count: one euro sign measures 3 bytes. For
    // CP_UTF8 the last two arguments have to be null or the call fails.
    int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide, int(length), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, int(length), out.data(), bytes, nullptr, nullptr);
    return out;
}

std::string narrow(const std::wstring& wide) { return narrow(wide.data(), wide.size()); }

std::string win32_error_text(unsigned long error) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system writes a pointer to its own buffer, hence the cast of
    // &buffer and the LocalFree below. IGNORE_INSERTS leaves markers such as %1 alone, as no
    // arguments are passed for them.
    DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                        FORMAT_MESSAGE_IGNORE_INSERTS,
                                    nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length && buffer) {
        // Only the count shrinks: "Access is denied." plus CR LF goes from 19 to 17.
        while (length && (buffer[length - 1] == L'\n' || buffer[length - 1] == L'\r' || buffer[length - 1] == L' '))
            --length;
        text = narrow(buffer, length);
    }
    if (buffer)
        ::LocalFree(buffer);
    if (text.empty())
        text = "error " + std::to_string(error);
    return text;
}

void* load_system_library(const wchar_t* file_name, unsigned long flags) {
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    // A result of MAX_PATH or more is the size needed, and the folder was not written.
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    std::wstring path(folder, length);
    path += L"\\";
    path += file_name;
    return ::LoadLibraryExW(path.c_str(), nullptr, flags);
}

int errno_from_win32(unsigned long error) {
    switch (error) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT:
        return ENOENT;
    case ERROR_NOT_READY:
    case ERROR_NO_MEDIA_IN_DRIVE:
        return ENODEV;  // no medium: the C library has no ENOMEDIUM here
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
    case ERROR_DRIVE_LOCKED:
        return EBUSY;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
    case ERROR_CALL_NOT_IMPLEMENTED:
        return ENOTSUP;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_HANDLE:
        return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_SEM_TIMEOUT:
    case WAIT_TIMEOUT:
        return ETIMEDOUT;
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
        return ENODEV;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return EEXIST;
    case ERROR_HANDLE_EOF:
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    default:
        return EIO;
    }
}

int last_errno() { return errno_from_win32(::GetLastError()); }

}  // namespace hvx::platform::windows
