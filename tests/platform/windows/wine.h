#pragma once

#include <windows.h>

namespace tolvane::test {

// True when the tests run under Wine, whose file systems keep less than NTFS.
inline bool runningUnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace tolvane::test
