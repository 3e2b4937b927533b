// The child's side of the hand-over: wait for the launcher to end before removing the folder it
// runs from, without blocking the launcher's idle wait.
#include "flow/flow.h"

typedef DWORD(WINAPI* GetProcessIdFn)(HANDLE);

// The value after the marker is only believed when it is a handle on another process: a number
// typed by hand may name nothing (a full wait for nothing), this process itself (the same), or
// some other handle of ours that must not be waited on or closed. Where the call is missing
// nothing can be believed.
static bool NamesOtherProcess(HANDLE handle) {
    GetProcessIdFn getProcessId;
    if (!FindKernelCall("GetProcessId", &getProcessId)) return false;
    DWORD id = getProcessId(handle);
    return id != 0 && id != GetCurrentProcessId();
}

// Dispatches what is queued; false when the quit message came, which is put back for the loop.
static bool DispatchQueued(void) {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage((int)msg.wParam);
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

void WaitForLauncher(HANDLE launcher) {
    if (!NamesOtherProcess(launcher)) return;
    DWORD start = GetTickCount();
    for (;;) {
        DWORD elapsed = GetTickCount() - start;  // unsigned: right across the counter's wrap
        if (elapsed >= kLauncherWaitMs) break;
        DWORD result = MsgWaitForMultipleObjects(1, &launcher, FALSE, kLauncherWaitMs - elapsed, QS_ALLINPUT);
        if (result != WAIT_OBJECT_0 + 1) break;  // the launcher ended, the time is up, or the wait failed
        if (!DispatchQueued()) break;
    }
    CloseHandle(launcher);
}
