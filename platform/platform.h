// The one door to Windows. Product code includes this and calls the Win32 names directly;
// the host build gets our simulated Windows under the same names instead.
#pragma once

#include <stdarg.h>
#include <wchar.h>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#else
#include "platform/sim/sim_windows.h"
#endif

// A call of a loaded system module (kernel32, ntdll) that not every system has or that no import
// library offers, looked up at run time so that the program still starts where it is missing:
// NULL then.
inline FARPROC SystemExport(const char* module, const char* name) {
    HMODULE loaded = GetModuleHandleA(module);
    return loaded ? GetProcAddress(loaded, name) : NULL;
}
inline FARPROC KernelExport(const char* name) {
    return SystemExport("kernel32.dll", name);
}

// swprintf's contract for a wide text, always terminated, and -1 when the text did not fit whole.
// Strings go as %ls, which both run-times read as wide. Windows gets it from msvcrt's _vsnwprintf
// directly: the toolchain's C99 wrapper around it, with its unwind tables, would cost a tenth of
// the program's size budget.
inline int FormatText(WCHAR* out, size_t size, const WCHAR* format, ...) {
    if (size == 0) return -1;
    va_list arguments;
    va_start(arguments, format);
#ifdef _WIN32
    int written = _vsnwprintf(out, size, format, arguments);  // a cut text: -1 or size, unterminated
#else
    int written = vswprintf(out, size, format, arguments);  // a cut text: -1
#endif
    va_end(arguments);
    if (written >= 0 && (size_t)written < size) return written;
    out[size - 1] = '\0';
    return -1;
}
