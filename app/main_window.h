// The never-shown main window: its class, its creation and its window procedure.
#pragma once

#include "platform/platform.h"

// The main window, stored by MainWndProc on entry for every message; the owner of the flow's
// message boxes.
extern HWND g_mainWindow;

void RegisterMainClass(HINSTANCE hInstance);
BOOL CreateMainWindow(HINSTANCE hInstance);
LRESULT CALLBACK MainWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
