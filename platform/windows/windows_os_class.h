#pragma once
// The updater's operating-system class from the system's version: 2 for
// 5.0, 3 for 5.1, 4 for other 5.x, 7 or 8 for 6.0 (8 when the 64-bit system's
// NTVDM hotfix key is present), 9 for 6.1 and every later version; 10 (not
// supported) for anything older or not of the NT family.

namespace hvx::platform::windows {

struct SystemVersion {
    unsigned long major = 0;
    unsigned long minor = 0;
    bool nt_family = true;
};

int os_class_from_version(const SystemVersion& version, bool ntvdm64_hotfix_key);

// The running system's real version (RtlGetVersion: not capped by the
// program's manifest as GetVersionEx is).
SystemVersion running_system_version();

}  // namespace hvx::platform::windows
