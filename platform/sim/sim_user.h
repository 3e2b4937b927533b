// The tests' control of the simulated user interface: message boxes, windows and classes, each
// process's message queue, input and the program's resources. Only tests include this.
//
// Calls that take a MSG record log the pointer followed by the record's hwnd, message, wParam and
// lParam, so that the call log shows which message was passed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/sim/sim.h"

namespace sim {

// ---- Message boxes.
// The next boxes are answered with these, in order, in whichever process they appear; after
// the list is used up every box is answered with IDOK.
void AnswerBoxes(std::vector<int> answers);
// Runs while each box is up, inside its modal loop, and gives its answer; takes the place of the
// scripted answers. An empty function removes it.
void OnBox(std::function<int(const Box&)> handler);
// While a box is up, as the platform's modal loop does: the owner gets WM_CANCELMODE and
// WM_ENABLE FALSE when it opens, the messages posted to the process are dispatched, and the owner
// gets WM_ENABLE TRUE, WM_NCACTIVATE, WM_ACTIVATE and WM_SETFOCUS when it closes.
//
// The boxes of the MessageBoxA calls in the call log, in order, over all processes. A box whose
// call failed is not in it.
std::vector<Box> Boxes();

// ---- Classes and windows.
// Every class registered, in order, over all processes.
const std::vector<ClassRecord>& Classes();

// Every window that creation got as far as making, in creation order, over all processes.
std::vector<Window> Windows();
// The record of a window, or nullptr for a value that never was one.
const Window* FindWindowRecord(HWND hwnd);

// The messages of that kind that window procedures received (from the platform or dispatched);
// they are not calls of the product and not in the call log.
std::vector<Delivery> DeliveriesOf(UINT message);

// Replaces DefWindowProcA's result: the hook gets the arguments and the result the simulation's
// own default processing gave (TRUE for WM_NCCREATE and WM_NCACTIVATE, else 0).
void OnDefWindowProc(std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, LRESULT standard)> hook);

// ---- Message queue of the current process.
// Key input for a window: queued as input, behind posted messages, ahead of the quit message.
void QueueInput(UINT message, WPARAM wParam, LPARAM lParam, HWND hwnd);
bool QuitPosted();  // the current process has a quit message waiting
int QuitCode();

// GetMessageA with an empty queue would wait for ever: the simulation then records a stall and
// returns 0 with a WM_QUIT whose wParam is kStallCode, so a hung loop ends visibly.
bool Stalled();

// ---- Resources of the program's module (the module of every process); Reset() gives none.
void SetString(UINT id, const std::string& text);
void RemoveString(UINT id);
void AddIcon(int id);  // an icon group
// An accelerator table: LoadAcceleratorsA finds it; TranslateAcceleratorA translates nothing.
void AddAcceleratorTable(int id);
HMODULE ModuleHandle();    // GetModuleHandleA(NULL) in every process
HMODULE Kernel32Handle();  // GetModuleHandleA("kernel32.dll")
HICON IconHandle(int id);  // LoadIconA's result for the program's icon group id
HCURSOR ArrowCursor();     // LoadCursorA(NULL, IDC_ARROW)

// Calls of SetDefaultDllDirectories are logged under its name; DllDirectoryFlags() is the current
// process's setting (0: never set).
DWORD DllDirectoryFlags();
// kernel32 exports SetDefaultDllDirectories, GetProcessId and GetFinalPathNameByHandleA and W to
// GetProcAddress, ntdll NtDeleteKey (logged under its name); a hidden export is
// missing there (NULL, ERROR_PROC_NOT_FOUND), as on a Windows that predates it.
void HideExport(const std::string& name);
// The libraries the current process loaded with LoadLibraryExW, in order, as named.
std::vector<std::string> LoadedLibraries();

}  // namespace sim
