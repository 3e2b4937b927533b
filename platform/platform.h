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
// false, and *call NULL, then. Call is the call's pointer type.
template <typename Call>
inline bool FindSystemCall(const char* module, const char* name, Call* call) {
    HMODULE loaded = GetModuleHandleA(module);
    FARPROC found = loaded ? GetProcAddress(loaded, name) : NULL;
    *call = (Call)(void (*)(void))found;
    return found != NULL;
}
template <typename Call>
inline bool FindKernelCall(const char* name, Call* call) {
    return FindSystemCall("kernel32.dll", name, call);
}

// GetFinalPathNameByHandleW, which systems before Vista lack.
typedef DWORD(WINAPI* GetFinalPathFn)(HANDLE, LPWSTR, DWORD, DWORD);
// SetFileInformationByHandle, which systems before Vista lack.
typedef BOOL(WINAPI* SetFileInformationFn)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

// "\\?\" before a full path on a drive names each entry exactly as it is (no trailing dot or
// blank dropped, no device names, no length limit but the system's).
const WCHAR kLongPathPrefix[] = L"\\\\?\\";
const size_t kLongPrefixChars = 4;

// True for a full path on a drive ("C:\...", either case of the letter), the only kind whose
// "\\?\" form names the same place: a share, a drive-relative "C:pf" or nothing at all has none.
inline bool IsFullDrivePath(const WCHAR* path) {
    WCHAR letter = (WCHAR)(path[0] | 0x20);
    return letter >= 'a' && letter <= 'z' && path[1] == ':' && path[2] == '\\';
}

// Whether the first length characters of a and b are the same with ASCII letters in either case
// and every other character only itself: how the file system compares the ASCII names we keep, and
// how two spellings of one path (a starter's line, the module's own path) may differ.
inline bool SameUpToAsciiCase(const WCHAR* a, const WCHAR* b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        WCHAR x = a[i] >= 'a' && a[i] <= 'z' ? (WCHAR)(a[i] - 'a' + 'A') : a[i];
        WCHAR y = b[i] >= 'a' && b[i] <= 'z' ? (WCHAR)(b[i] - 'a' + 'A') : b[i];
        if (x != y) return false;
    }
    return true;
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
