// The user-interface area of the simulated machine: modules and resources, classes and windows,
// each process's message queue and the message boxes. Shared with the areas above it and the
// tests' control. Not for tests.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/core/core.h"
#include "platform/sim/core/records.h"

namespace sim::detail {

// Handle values of modules and resources.
const uintptr_t kModule = 0x00400000;  // the program's module, in every process
const uintptr_t kKernel32 = 0x7B400000;
const uintptr_t kNtdll = 0x7BC00000;
const uintptr_t kIconBase = 0x00020000;  // + the icon group's id
const uintptr_t kCursorBase = 0x00030000;
const uintptr_t kAccelBase = 0x00040000;    // + the table's id
const uintptr_t kLibraryBase = 0x60000000;  // + 0x10000 for each library name first loaded

struct Queue {
    std::deque<MSG> posted;
    std::deque<MSG> input;
    bool quit = false;
    int quitCode = 0;
    DWORD dllDirectories = 0;
    std::vector<std::string> libraries;  // loaded by LoadLibraryExW, in order, as named
};

struct WindowState {
    Window record;
    WNDPROC proc = nullptr;
    bool destroying = false;
};

struct UserState {
    std::map<int, Queue> queues;  // by pid
    std::map<uintptr_t, WindowState> windows;
    std::vector<uintptr_t> windowOrder;
    uintptr_t nextWindow = 0;
    std::vector<ClassRecord> classes;
    std::deque<int> answers;
    std::function<int(const Box&)> boxHandler;
    std::vector<Delivery> deliveries;
    std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, LRESULT)> defHook;
    bool stalled = false;
    std::map<UINT, std::string> strings;
    std::vector<int> icons;
    std::set<int> accelTables;  // ids of the accelerator tables
    std::set<std::string> hiddenExports;
    std::map<std::string, uintptr_t> libraries;  // by upper-case name, the module each load gives
};
UserState& User();

Queue& MyQueue();  // the current process's
WindowState* FindWindowState(HWND hwnd);
// Whether the current process has a message to retrieve (posted, input or quit), for waits that
// end on input.
bool HasQueuedMessage();
HMODULE ProgramModule();

// No windows, classes, boxes, messages or resources.
void ResetUser();

}  // namespace sim::detail
