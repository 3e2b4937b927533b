// delay_probe: a console program linked with the uninstaller's delay-load helper
// (platform/win32/delay_load.cpp) and its delay-loaded system libraries, plus two more made for
// the test: delayprobe.dll, which is in no system folder (a copy of the planted DLL lies beside
// the probe under that name), and a user32 call that user32 lacks.
//   delay_probe system | beside | missing
// Prints "bound" and ends with 3 when the delayed call returned; the helper ends the process with
// 0 before the call when its library or the call cannot be bound.
#include <windows.h>
#include <stdio.h>
#include <string.h>

extern "C" {
__declspec(dllimport) int WINAPI ProbeCall(void);       // delayprobe.dll
__declspec(dllimport) int WINAPI NoSuchUserCall(void);  // user32.dll, which has no such call
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    if (strcmp(argv[1], "system") == 0)
        GetDesktopWindow();
    else if (strcmp(argv[1], "beside") == 0)
        ProbeCall();
    else if (strcmp(argv[1], "missing") == 0)
        NoSuchUserCall();
    else
        return 2;
    printf("bound\n");
    fflush(stdout);
    return 3;
}
