#pragma once
// Conversions every Win32 call of the backend needs: UTF-8 to the wide
// strings the W functions take and back, and system error codes to the
// errno-style numbers the shared interfaces report.

#include <string>

namespace hvx::platform::windows {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);
std::string narrow(const wchar_t* wide, std::size_t length);

// The system's text for a Win32 error code, without the trailing line break.
std::string win32_error_text(unsigned long error);

// Loads a library of the system by name from the system folder only, never
// from the program's folder or the current one, where another file of that
// name could have been put. `flags` as for LoadLibraryExW.
void* load_system_library(const wchar_t* file_name, unsigned long flags = 0);

// The errno value for a Win32 error code (EIO when there is no closer one).
int errno_from_win32(unsigned long error);
// The errno value for GetLastError().
int last_errno();

}  // namespace hvx::platform::windows
