// The main window exists only to own the flow's message boxes: its creation runs the flow, and
// it is never shown.
#include "app/main_window.h"

#include "res/resource.h"

char g_windowTitle[kMaxLoadString];
char g_windowClass[kMaxLoadString];

void RegisterMainClass(HINSTANCE hInstance) {
    WNDCLASSEXA wcex;
    wcex.cbSize = sizeof(WNDCLASSEXA);
    wcex.style = CS_HREDRAW | CS_VREDRAW;
    wcex.lpfnWndProc = MainWndProc;
    wcex.cbClsExtra = 0;
    wcex.cbWndExtra = 0;
    wcex.hInstance = hInstance;
    wcex.hIcon = LoadIconA(hInstance, MAKEINTRESOURCEA(IDI_UNINSTALLFREE));
    wcex.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wcex.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wcex.lpszMenuName = NULL;
    wcex.lpszClassName = g_windowClass;
    wcex.hIconSm = LoadIconA(hInstance, MAKEINTRESOURCEA(IDI_SMALL));
    // A failed registration shows up as a failed creation, which WinMain handles.
    RegisterClassExA(&wcex);
}

BOOL CreateMainWindow(HINSTANCE hInstance) {
    // No WS_VISIBLE and no ShowWindow anywhere: the window only owns the boxes.
    HWND hWnd = CreateWindowExA(0, g_windowClass, g_windowTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT,
                                0, NULL, NULL, hInstance, NULL);
    return hWnd ? TRUE : FALSE;
}

LRESULT CALLBACK MainWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // First, for every message: the creation messages ahead of WM_CREATE set it, so the flow's
    // boxes have their owner.
    g_mainWindow = hWnd;
    switch (uMsg) {
        case WM_CREATE:
            RunUninstall();
            // A window that stayed would keep this invisible process waiting for ever.
            if (!DestroyWindow(hWnd)) PostQuitMessage(0);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hWnd, &ps);
            EndPaint(hWnd, &ps);
            return 0;
        }
        case WM_COMMAND:
            // Only the command id counts; the notification code in the high word does not.
            if (LOWORD(wParam) == IDM_EXIT) {
                DestroyWindow(hWnd);
                return 0;
            }
            break;
        default:
            break;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}
