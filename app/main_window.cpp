// The main window exists only to own the flow's message boxes: its creation runs the flow, and
// it is never shown.
#include "app/main_window.h"

char g_windowTitle[kMaxLoadString];
char g_windowClass[kMaxLoadString];
HWND g_mainWindow = NULL;
