// The GUI entry: one start of the process is one run of the uninstall flow, inside the creation
// of the main window; the exit code is 0 whatever the flow did.
#include "app/main_window.h"
#include "res/resource.h"

typedef BOOL(WINAPI* SetDefaultDllDirectoriesFn)(DWORD);

// Keeps DLLs that sit next to the executable (a downloads or temporary folder) from being loaded
// in place of system ones.
static void RestrictDllSearch(void) {
    SetDefaultDllDirectoriesFn setDefaultDllDirectories;
    if (FindKernelCall("SetDefaultDllDirectories", &setDefaultDllDirectories))
        setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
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
