// Whether a Windows test program runs under Wine, for the few checks of what Wine does not do as
// Windows does; each such check says what differs.
#ifndef ORVANE_TESTS_SUPPORT_WINE_H
#define ORVANE_TESTS_SUPPORT_WINE_H

#ifdef _WIN32
#include <windows.h>
#endif

inline bool RunningUnderWine() {
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

#endif
