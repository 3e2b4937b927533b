// The bare program plus one snprintf: shows what the static C run-time's formatted output costs
// on its own, apart from the uninstaller's code.
#include <windows.h>
#include <stdio.h>

static char text[64];

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    snprintf(text, sizeof text, "%s", commandLine);
    MessageBoxA(NULL, text, "Bare", MB_OK);
    return 0;
}
