// Runs the program's entry against a fresh simulated machine and reads back what the shell did.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "platform/sim/sim_user.h"
#include "tests/host/program.h"

namespace app_fixture {

// A process starts with the shell's module-level state zero; so does each run here.
inline void ResetAppState() {
    g_mainWindow = nullptr;
    std::memset(g_windowTitle, 0, sizeof g_windowTitle);
    std::memset(g_windowClass, 0, sizeof g_windowClass);
}

// The current process becomes the program (its resources, its module-level state zero) started
// as the phase starts it, on the machine as it is.
inline void StartProgram(program::Phase phase) {
    program::AddResources();
    program::StartAs(phase);
    ResetAppState();
}

// A fresh machine whose process is the program, started as the phase starts it.
inline void FreshProcess(program::Phase phase) {
    sim::Reset();
    StartProgram(phase);
}

// WinMain as the run-time's start-up code calls it, with the arguments the process was given.
inline int RunWinMainWith(const char* lpCmdLine, int nCmdShow) {
    HINSTANCE instance = sim::ModuleHandle();
    std::string line = lpCmdLine;
    sim::ClearCalls();
    return WinMain(instance, nullptr, line.data(), nCmdShow);
}

// What the run-time passes as WinMain's lpCmdLine: the command line after the program's part
// (quoted: up to the closing quote; bare: up to the first blank or tab) and the blanks after it.
inline std::string ArgumentsOf(const std::string& commandLine) {
    size_t at = 0;
    if (!commandLine.empty() && commandLine[0] == '"') {
        at = commandLine.find('"', 1);
        at = at == std::string::npos ? commandLine.size() : at + 1;
    } else {
        at = commandLine.find_first_of(" \t");
        if (at == std::string::npos) at = commandLine.size();
    }
    while (at < commandLine.size() && (commandLine[at] == ' ' || commandLine[at] == '\t')) ++at;
    return commandLine.substr(at);
}

// WinMain as the run-time's start-up code calls it for the current process, with the arguments
// of its command line, which also gives the phase. The call log is kept: for a process started
// within the test (run with sim::RunAs), whose starter's calls the log holds.
inline int RunStartedWinMain() {
    std::string arguments = ArgumentsOf(sim::ProcessOf(sim::CurrentPid()).commandLine);
    return WinMain(sim::ModuleHandle(), nullptr, arguments.data(), SW_SHOWDEFAULT);
}

// The same after the test's own set-up calls are cleared from the log.
inline int RunWinMain(int nCmdShow = SW_SHOWDEFAULT) {
    std::string arguments = ArgumentsOf(sim::ProcessOf(sim::CurrentPid()).commandLine);
    return RunWinMainWith(arguments.c_str(), nCmdShow);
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
