// The GUI entry: one start of the process is one run of the uninstall flow, inside the creation
// of the main window; the exit code is 0 whatever the flow did.
#include "app/main_window.h"
#include "res/resource.h"

typedef BOOL(WINAPI* SetDefaultDllDirectoriesFn)(DWORD);

// Libraries that Wine's own ones load later by name through a search that still starts in the
// program's folder, whatever the restriction (ole32 from imm32 once a window is made, with combase
// and rpcrt4 below it; msimg32 when a box is drawn): loaded here from the system folder, those later
// loads find them loaded. On Windows the restriction holds for the system's own loads too.
static const WCHAR* const kLoadedBeforehand[] = {L"ole32.dll", L"msimg32.dll"};

// Keeps DLLs that sit next to the executable (a downloads or temporary folder) from being loaded
// in place of system ones. Runs before any other system DLL than kernel32 and msvcrt is bound:
// the others are delay-loaded (cmake/win32.cmake), so each comes through the restricted search.
static void RestrictDllSearch(void) {
    SetDefaultDllDirectoriesFn setDefaultDllDirectories;
    if (!FindKernelCall("SetDefaultDllDirectories", &setDefaultDllDirectories) ||
        !setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32))
        return;
    // Loaded for the process's life: never freed, nothing to keep.
    for (const WCHAR* library : kLoadedBeforehand)
        // cppcheck-suppress leakReturnValNotUsed
        LoadLibraryExW(library, NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE /*hPrevInstance*/, LPSTR /*lpCmdLine*/, int /*nCmdShow*/) {
    RestrictDllSearch();

    LoadStringA(hInstance, IDS_APP_TITLE, g_windowTitle, kMaxLoadString);
    LoadStringA(hInstance, IDC_UNINSTALLFREE, g_windowClass, kMaxLoadString);
    RegisterMainClass(hInstance);

    // The whole flow runs inside the creation. A window destroyed during its own WM_CREATE is
    // reported as not created on Windows and Wine: no loop then, the quit message stays unread.
    if (!CreateMainWindow(hInstance)) return 0;

    HACCEL accelerators = LoadAcceleratorsA(hInstance, MAKEINTRESOURCEA(IDC_UNINSTALLFREE));
    MSG msg;
    BOOL got;
    while ((got = GetMessageA(&msg, NULL, 0, 0)) != 0) {
        // -1 is a failure of the call itself; asking again would spin for ever.
        if (got == -1) return 0;
        if (!TranslateAcceleratorA(msg.hwnd, accelerators, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return (int)msg.wParam;
}
