// The main window exists only to own the flow's message boxes: its creation runs the flow.
#include "app/main_window.h"

HWND g_mainWindow = NULL;
