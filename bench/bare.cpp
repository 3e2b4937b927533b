// The smallest GUI program with a message box: what any program built with the uninstaller's
// flags costs before it does anything of its own, in bytes and in time to its first box.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    MessageBoxA(NULL, "Hello", "Bare", MB_OK);
    return 0;
}
