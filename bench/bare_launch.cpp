// The floor of the hand-over: one box; on OK, bare.exe from this program's folder is started and
// this program ends. From answering the box to the new process's box is a bare process start plus
// a bare box.
#include <windows.h>
#include <string.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (MessageBoxA(NULL, "Start?", "Bare", MB_OKCANCEL) != IDOK) return 0;
    char path[MAX_PATH + 16];
    DWORD length = GetModuleFileNameA(NULL, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 2;
    char* slash = strrchr(path, '\\');
    if (!slash) return 2;
    memcpy(slash + 1, "bare.exe", sizeof "bare.exe");
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(path, NULL, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) return 2;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
