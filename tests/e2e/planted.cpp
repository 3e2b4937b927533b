// planted: a DLL another program of the user puts beside a program under a system library's name.
// Copied under each name; whenever a process loads it and runs its entry, it appends the process's
// id to "<its own file name>.ran" in the folder %PLANTED_MARKERS%, and does nothing else. It imports
// kernel32 alone, so that under any other name it loads by itself.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    WCHAR marker[2 * MAX_PATH + 8], own[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"PLANTED_MARKERS", marker, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || !GetModuleFileNameW(self, own, MAX_PATH)) return TRUE;
    const WCHAR* name = own;
    for (const WCHAR* p = own; *p; ++p)
        if (*p == '\\') name = p + 1;
    WCHAR* end = marker + length;
    *end++ = '\\';
    while (*name) *end++ = *name++;
    for (const WCHAR* p = L".ran"; *p; ++p) *end++ = *p;
    *end = '\0';
    HANDLE file = CreateFileW(marker, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS, 0, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        char line[16];
        int at = (int)sizeof line;
        line[--at] = '\n';
        DWORD id = GetCurrentProcessId(), written = 0;
        do line[--at] = (char)('0' + id % 10);
        while ((id /= 10) != 0);
        WriteFile(file, line + at, (DWORD)(sizeof line - at), &written, NULL);
        CloseHandle(file);
    }
    return TRUE;
}
