// The smallest GUI program with a message box: what any uninstaller built with these flags
// costs before it does anything of its own.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    MessageBoxA(NULL, "Hello", "Bare", MB_OK);
    return 0;
}
