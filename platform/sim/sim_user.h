// Test-side control of the simulated user interface: message boxes, windows and classes, each
// process's message queue, key input and the program's resources. Only tests include this.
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
struct Box {
    int pid = 0;
    HWND owner = nullptr;
    std::string text;
    bool textIsNull = false;
    std::string caption;
    bool captionIsNull = false;
    UINT style = 0;
    int answer = 0;
};
// The next boxes are answered with these, in order, in whichever process they appear; after
// the list is used up every box is answered with IDOK.
void AnswerBoxes(std::vector<int> answers);
// Runs while each box is up, inside its modal loop, and gives its answer; takes the place of the
// scripted answers. An empty function removes it.
void OnBox(std::function<int(const Box&)> handler);
// While a box is up, as the platform's modal loop does: the owner gets WM_CANCELMODE and
// WM_ENABLE FALSE when it opens, the messages posted to the process are dispatched, and the owner
// gets WM_ENABLE TRUE, WM_NCACTIVATE, WM_ACTIVATE and WM_SETFOCUS when it closes. On by default;
// off, a box sends and dispatches nothing.
void SetBoxModalLoop(bool on);
// Every box shown, in order, over all processes. A box whose call failed is not in it.
const std::vector<Box>& Boxes();

// ---- Classes and windows.
struct ClassRecord {
    int pid = 0;
    WNDCLASSEXA fields{};  // as passed; the two name pointers are only valid during the call
    std::string name;
    std::string menuName;
    bool menuNameIsNull = true;
    ATOM atom = 0;
};
// Every class registered, in order, over all processes.
const std::vector<ClassRecord>& Classes();

struct Window {
    HWND hwnd = nullptr;
    int pid = 0;
    // CreateWindowExA's arguments
    DWORD exStyle = 0;
    std::string className;
    std::string title;
    bool titleIsNull = false;
    DWORD style = 0;
    int x = 0, y = 0, width = 0, height = 0;
    HWND parent = nullptr;
    HMENU menu = nullptr;
    HINSTANCE instance = nullptr;
    LPVOID param = nullptr;
    // what happened to it
    bool alive = true;
    bool visible = false;
    bool everVisible = false;  // visible at any moment of its life
    bool needsPaint = false;
};
// Every window that creation got as far as making, in creation order, over all processes.
std::vector<Window> Windows();
// The record of a window, or nullptr for a value that never was one.
const Window* FindWindowRecord(HWND hwnd);

// How CreateWindowExA reports a creation whose WM_CREATE ran.
enum class CreationReport {
    Platform,  // the handle; NULL when the window was destroyed during its creation, as on Wine
    Handle,    // the handle, even when the window is already destroyed
    Null,      // NULL, after all creation messages have been delivered
};
void SetCreationReport(CreationReport report);

// One message as a window procedure received it (sent by the platform or dispatched).
struct Delivery {
    int pid = 0;
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
};
const std::vector<Delivery>& Deliveries();
std::vector<Delivery> DeliveriesOf(UINT message);

// Replaces DefWindowProcA's result: the hook gets the arguments and the result the simulation's
// own default processing gave (its effects, like destroying on WM_CLOSE, have happened).
void OnDefWindowProc(std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, LRESULT standard)> hook);

// ---- Message queue of the current process.
// Key input: queued as input, behind posted messages, ahead of the quit message. A NULL window
// means the process's keyboard focus when the message is retrieved: its first live window.
void QueueInput(UINT message, WPARAM wParam, LPARAM lParam, HWND hwnd = nullptr);
// A typed character: WM_SYSCHAR with the Alt bit (bit 29 of lParam) when alt is held, else WM_CHAR.
void TypeChar(char c, bool alt);
// Messages waiting for the current process (posted and input; not the quit message).
int QueuedMessageCount();
bool QuitPosted();  // the current process has a quit message waiting
int QuitCode();

// GetMessageA with an empty queue would wait for ever: the simulation then records a stall and
// returns 0 with a WM_QUIT whose wParam is kStallCode, so a hung loop ends visibly.
const WPARAM kStallCode = 259;  // STILL_ACTIVE
bool Stalled();

// ---- Resources of the program's module and the modules it looks up. Reset() gives the
// program's own resources: strings 103 "Tovrick" and 109 "TOVRICK", icon groups 107 and 108,
// accelerator table 109 with Alt+"?" and Alt+"/" for command 104.
void SetString(UINT id, const std::string& text);
void RemoveString(UINT id);
void RemoveIcon(int id);
void SetAccelerators(int id, std::vector<ACCEL> entries);
void RemoveAccelerators(int id);
HMODULE ModuleHandle();    // GetModuleHandleA(NULL) in every process
HMODULE Kernel32Handle();  // GetModuleHandleA("kernel32.dll")
HICON IconHandle(int id);  // LoadIconA's result for the program's icon group id
HCURSOR ArrowCursor();     // LoadCursorA(NULL, IDC_ARROW)
HACCEL AcceleratorHandle(int id);

// Whether kernel32 exports SetDefaultDllDirectories (default: yes). Calls of it are logged as
// "SetDefaultDllDirectories"; DllDirectoryFlags() is the current process's setting (0: never set).
void SetDllDirectoriesAvailable(bool available);
DWORD DllDirectoryFlags();
// kernel32 exports SetDefaultDllDirectories and GetProcessId to GetProcAddress; a hidden export is
// missing there (NULL, ERROR_PROC_NOT_FOUND), as on a Windows that predates it.
void HideExport(const std::string& name);

}  // namespace sim
