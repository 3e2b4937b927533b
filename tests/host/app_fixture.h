// Runs the program's entry against a fresh simulated machine and reads back what the shell did.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "platform/sim/sim_user.h"

namespace app_fixture {

// A process starts with the shell's module-level state zero; so does each run here.
inline void ResetAppState() {
    g_mainWindow = nullptr;
    std::memset(g_windowTitle, 0, sizeof g_windowTitle);
    std::memset(g_windowClass, 0, sizeof g_windowClass);
}

inline void FreshProcess() {
    sim::Reset();
    ResetAppState();
}

// WinMain as the run-time's start-up code calls it, after the test's own set-up calls are
// cleared from the log.
inline int RunWinMain(const char* cmdLine = "", int nCmdShow = SW_SHOWDEFAULT) {
    HINSTANCE instance = sim::ModuleHandle();
    std::string line = cmdLine;
    sim::ClearCalls();
    return WinMain(instance, nullptr, line.data(), nCmdShow);
}

inline std::vector<std::string> Ops() {
    std::vector<std::string> ops;
    for (const sim::Call& c : sim::Calls()) ops.push_back(c.op);
    return ops;
}

// A pointer or handle as the call log renders it.
inline std::string Arg(const void* p) {
    return p ? std::to_string((long long)(intptr_t)p) : "NULL";
}

}  // namespace app_fixture
