// A window of the current process for a test, of its own class with the given procedure.
#pragma once

#include "platform/sim/sim.h"
#include "platform/sim/sim_user.h"

// NULL when the creation fails (an injected failure, for one).
inline HWND MakeTestWindow(const char* className, WNDPROC proc = DefWindowProcA) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = sim::ModuleHandle();
    wc.lpszClassName = className;
    RegisterClassExA(&wc);  // once per process; a second registration fails harmlessly
    return CreateWindowExA(0, className, "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, sim::ModuleHandle(),
                           nullptr);
}
