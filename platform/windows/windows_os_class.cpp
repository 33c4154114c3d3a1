#include "platform/windows/windows_os_class.h"

#include <windows.h>

namespace hvx::platform::windows {

int os_class_from_version(const SystemVersion& version, bool ntvdm64_hotfix_key) {
    if (!version.nt_family || version.major < 5)
        return 10;
    if (version.major == 5)
        return version.minor == 0 ? 2 : version.minor == 1 ? 3 : 4;
    if (version.major == 6 && version.minor == 0)
        return ntvdm64_hotfix_key ? 8 : 7;
    // Windows 7 and every system after it take the newest road: the device
    // interfaces, the volume locks and the physical-disk writes of 6.1 work
    // the same on 8, 10 and 11, which a table ending at 6.1 would refuse.
    return 9;
}

SystemVersion running_system_version() {
    SystemVersion version;
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    auto get_version =
        ntdll ? reinterpret_cast<RtlGetVersionFunction>(
                    reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")))
              : nullptr;
    if (get_version && get_version(&info) == 0) {
        version.major = info.dwMajorVersion;
        version.minor = info.dwMinorVersion;
        version.nt_family = info.dwPlatformId == VER_PLATFORM_WIN32_NT;
        return version;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (::GetVersionExW(&info)) {
#pragma GCC diagnostic pop
        version.major = info.dwMajorVersion;
        version.minor = info.dwMinorVersion;
        version.nt_family = info.dwPlatformId == VER_PLATFORM_WIN32_NT;
    }
    return version;
}

}  // namespace hvx::platform::windows
