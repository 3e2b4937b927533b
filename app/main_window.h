// The never-shown main window: its class, its creation and its window procedure.
#pragma once

#include "flow/flow.h"

// Room for the window title and class name loaded from the string table.
const int kMaxLoadString = 100;

// Loaded by WinMain before the class is registered and the window created.
extern char g_windowTitle[kMaxLoadString];
extern char g_windowClass[kMaxLoadString];

void RegisterMainClass(HINSTANCE hInstance);
BOOL CreateMainWindow(HINSTANCE hInstance);
LRESULT CALLBACK MainWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
