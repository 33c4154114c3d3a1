#pragma once
// <wx/wx.h> as the setup tool's window sources see it (their precompiled
// header). On Windows it brings in <windows.h>, whose macros would rewrite
// the kit's own names of the same spelling (the preference store's hives and
// value types). The window code uses none of those macros, so they are
// dropped here; where no such macros exist the lines do nothing.
#include <wx/wx.h>

#undef HKEY_LOCAL_MACHINE
#undef HKEY_CURRENT_USER
#undef REG_SZ
#undef REG_BINARY
#undef REG_DWORD
