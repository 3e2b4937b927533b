// The one door to Windows. Product code includes this and calls the Win32 names directly;
// the host build gets our simulated Windows under the same names instead.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#else
#include "platform/sim/sim_windows.h"
#endif

// A kernel32 call that not every system has, looked up at run time so that the program still
// starts where it is missing: NULL then.
inline FARPROC KernelExport(const char* name) {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    return kernel ? GetProcAddress(kernel, name) : NULL;
}
