// The log file on Windows: opened without following a reparse point, shared
// for reading only (a second writer's open fails before it can empty the
// file), checked by its handle, then emptied.

#include "platform/log_file.h"
#include "platform/windows/windows_text.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace hvx::platform {

// On success `file` is set. The file is opened without being emptied, checked, and only then cut
// to length 0, so a refused file keeps its contents.
LogFileOpen open_log_file(const std::string& path) {
    LogFileOpen result;
    const std::wstring wide = windows::widen(path);
    HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        result.os_error = windows::errno_from_win32(error);
        // Looked up only to explain the failure, after the error was saved. The link test comes
        // first because a directory junction carries both attributes and is reported as a link.
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            result.refusal = "is a symbolic link";
        else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            result.refusal = "is not a regular file";
        return result;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(file, &info) != 0;
    const DWORD error = known ? 0 : ::GetLastError();
    const bool plain = known && ::GetFileType(file) == FILE_TYPE_DISK &&
                       !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
    // A file with a second hard link is refused because emptying it would also empty what the
    // other name shows. `error` is 0 here unless the query itself failed.
    if (!known || !plain || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || info.nNumberOfLinks > 1) {
        ::CloseHandle(file);
        result.os_error = windows::errno_from_win32(error);
        if (known && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            result.refusal = "is a symbolic link";
        else if (!plain)
            result.refusal = "is not a regular file";
        else
            result.refusal = "has other names (hard links)";
        return result;
    }
    if (!::SetEndOfFile(file)) {  // the position is 0 after the open
        result.os_error = windows::last_errno();
        ::CloseHandle(file);
        return result;
    }
    // On success the descriptor owns the handle, so from here on only the descriptor may be
    // closed.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        result.os_error = EIO;
        ::CloseHandle(file);
        return result;
    }
    // The "w" mode does not truncate an already open descriptor; SetEndOfFile did that above.
    result.file = ::_fdopen(fd, "wb");
    if (!result.file) {
        result.os_error = EIO;
        ::_close(fd);  // closes the handle too
    }
    return result;
}

}  // namespace hvx::platform
