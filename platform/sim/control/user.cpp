// The tests' control of the simulated user interface: boxes, windows, messages and resources.
#include "platform/sim/areas/user.h"
#include "platform/sim/sim_user.h"

namespace sim {

using namespace detail;

void AnswerBoxes(std::vector<int> answers) {
    User().answers.assign(answers.begin(), answers.end());
}
void OnBox(std::function<int(const Box&)> handler) {
    User().boxHandler = std::move(handler);
}
std::vector<Box> Boxes() {
    return DetailsOf<Box>("MessageBoxA");
}

const std::vector<ClassRecord>& Classes() {
    return User().classes;
}
std::vector<Window> Windows() {
    std::vector<Window> out;
    for (uintptr_t value : User().windowOrder) out.push_back(User().windows[value].record);
    return out;
}
const Window* FindWindowRecord(HWND hwnd) {
    WindowState* w = FindWindowState(hwnd);
    return w ? &w->record : nullptr;
}

std::vector<Delivery> DeliveriesOf(UINT message) {
    std::vector<Delivery> out;
    for (const Delivery& d : User().deliveries)
        if (d.message == message) out.push_back(d);
    return out;
}
void OnDefWindowProc(std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, LRESULT)> hook) {
    User().defHook = std::move(hook);
}

void QueueInput(UINT message, WPARAM wParam, LPARAM lParam, HWND hwnd) {
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    MyQueue().input.push_back(m);
}
bool QuitPosted() {
    return MyQueue().quit;
}
int QuitCode() {
    return MyQueue().quitCode;
}
bool Stalled() {
    return User().stalled;
}

void SetString(UINT id, const std::string& text) {
    User().strings[id] = text;
}
void RemoveString(UINT id) {
    User().strings.erase(id);
}
void AddIcon(int id) {
    User().icons.push_back(id);
}
void AddAcceleratorTable(int id) {
    User().accelTables.insert(id);
}
HMODULE ModuleHandle() {
    return (HMODULE)kModule;
}
HMODULE Kernel32Handle() {
    return (HMODULE)kKernel32;
}
HICON IconHandle(int id) {
    return (HICON)(kIconBase + (uintptr_t)id);
}
HCURSOR ArrowCursor() {
    return (HCURSOR)(kCursorBase + (uintptr_t)IDC_ARROW);
}

void HideExport(const std::string& name) {
    User().hiddenExports.insert(name);
}
DWORD DllDirectoryFlags() {
    return MyQueue().dllDirectories;
}
std::vector<std::string> LoadedLibraries() {
    return MyQueue().libraries;
}

}  // namespace sim
