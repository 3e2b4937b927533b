// fakeboxes: a stand-in for the program boxdriver drives, shaped like the
// uninstaller's two phases, so the driver can be checked on its own.
//
//   fakeboxes          launcher: an OK/Cancel box owned by a hidden window; on
//                      OK it starts "<itself>" child and ends at once without
//                      waiting. Exit code 100 + the box's answer.
//   fakeboxes child    shows a plain window for a moment, then an OK/Cancel
//                      box without owner whose text needs escaping, then an
//                      OK-only box. Exit code 10 + the first box's answer.
//   fakeboxes cwd      one OK box whose text is the current folder. Exit 0.
//   fakeboxes yesno    one Yes/No/Cancel box (labels with '&'). Exit: its answer.
//   fakeboxes hang     shows nothing and sleeps for a minute. Exit 0.
//   fakeboxes env NAME one OK box: the variable's UTF-16 units in hex, so that
//                      characters outside the code page can be told. Exit 0.
//   ... cmdline        (the last argument, whatever the path before it) one OK
//                      box whose text is the raw command line. Exit 0.

#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static HWND MakeWindow(HINSTANCE inst, const char* cls, const char* title) {
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = inst;
    wc.lpszClassName = cls;
    RegisterClassA(&wc);
    return CreateWindowA(cls, title, WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, NULL, NULL, inst, NULL);
}

static void PumpFor(DWORD ms) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

static int Launcher(HINSTANCE inst) {
    HWND owner = MakeWindow(inst, "FakeBoxesOwner", "Fake owner");  // never shown
    int r = MessageBoxA(owner, "Remove the fake product?\nAll of it.", "Fake Boxes Launcher",
                        MB_OKCANCEL | MB_ICONQUESTION);
    if (r == IDOK) {
        char self[MAX_PATH], cmd[MAX_PATH + 16];
        GetModuleFileNameA(NULL, self, sizeof self);
        snprintf(cmd, sizeof cmd, "\"%s\" child", self);
        STARTUPINFOA si;
        PROCESS_INFORMATION pi;
        memset(&si, 0, sizeof si);
        si.cb = sizeof si;
        if (CreateProcessA(NULL, cmd, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) {
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
    }
    DestroyWindow(owner);
    return 100 + r;
}

static int Child(HINSTANCE inst) {
    // Shown until the boxes are answered, so that the driver, which reads visibility every 20 ms,
    // sees it however late a loaded machine lets it look.
    HWND work = MakeWindow(inst, "FakeBoxesWork", "Working");
    ShowWindow(work, SW_SHOWNORMAL);
    PumpFor(300);
    int r = MessageBoxA(NULL, "Done: \"C:\\Fake\\Dir\"\n\tsecond line", "Fake Boxes Child",
                        MB_OKCANCEL | MB_ICONINFORMATION);
    MessageBoxA(NULL, "Finished.", "Fake Boxes Child", MB_OK);
    DestroyWindow(work);
    return 10 + r;
}

// The variable's value as hex UTF-16 units, blank-separated ("missing" when unset).
static void ShowEnvironment(const char* name) {
    WCHAR wideName[64], value[512];
    char text[4096];
    MultiByteToWideChar(CP_ACP, 0, name, -1, wideName, 64);
    DWORD n = GetEnvironmentVariableW(wideName, value, 512);
    size_t used = 0;
    text[0] = 0;
    if (n == 0 || n >= 512) snprintf(text, sizeof text, "missing");
    for (DWORD i = 0; n < 512 && i < n && used + 6 < sizeof text; i++)
        used += (size_t)snprintf(text + used, sizeof text - used, "%s%x", i ? " " : "", (unsigned)value[i]);
    MessageBoxA(NULL, text, "Fake Boxes Environment", MB_OK);
}

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int) {
    const char* mode = __argc > 1 ? __argv[1] : "";
    // Last, so that an unquoted path with blanks before it does not matter.
    if (__argc > 1 && strcmp(__argv[__argc - 1], "cmdline") == 0) {
        MessageBoxA(NULL, GetCommandLineA(), "Fake Boxes Command Line", MB_OK);
        return 0;
    }
    if (strcmp(mode, "env") == 0 && __argc > 2) {
        ShowEnvironment(__argv[2]);
        return 0;
    }
    if (strcmp(mode, "child") == 0) return Child(inst);
    if (strcmp(mode, "cwd") == 0) {
        char dir[MAX_PATH];
        GetCurrentDirectoryA(sizeof dir, dir);
        MessageBoxA(NULL, dir, "Fake Boxes Folder", MB_OK);
        return 0;
    }
    if (strcmp(mode, "yesno") == 0)
        return MessageBoxA(NULL, "Keep going?", "Fake Boxes Question", MB_YESNOCANCEL | MB_ICONQUESTION);
    if (strcmp(mode, "hang") == 0) {
        Sleep(60000);
        return 0;
    }
    return Launcher(inst);
}
