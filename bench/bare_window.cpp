// The floor of the start to the first box for a program built as the uninstaller is: what its
// entry must do before the box, and nothing else. With the uninstaller's own resources, it loads
// the window title and class name, registers the class with both icon groups, creates the hidden
// window, and shows the box from WM_CREATE, owned by that window, in the confirmation's style.
#include <windows.h>

#include "res/resource.h"

static char g_title[100];
static char g_className[100];

static LRESULT CALLBACK BareWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        MessageBoxA(window, "Hello", "Bare window", MB_OKCANCEL | MB_ICONWARNING);
        return -1;  // the creation fails: the program ends without a message loop
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    LoadStringA(instance, IDS_APP_TITLE, g_title, sizeof g_title);
    LoadStringA(instance, IDC_UNINSTALLFREE, g_className, sizeof g_className);

    WNDCLASSEXA windowClass;
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = BareWndProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_UNINSTALLFREE));
    windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    windowClass.lpszMenuName = NULL;
    windowClass.lpszClassName = g_className;
    windowClass.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(IDI_SMALL));
    if (!RegisterClassExA(&windowClass)) return 2;

    // Never shown, as the uninstaller's window.
    CreateWindowExA(0, g_className, g_title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, NULL, NULL,
                    instance, NULL);
    return 0;
}
