// Simulated Windows: windows, classes, message queues, message boxes, resources and modules.
//
// Window procedures run nested inside the calls that deliver to them, as on Windows: creation
// sends the creation messages, DestroyWindow sends WM_DESTROY, a message box sends to its owner.
// Deliveries the platform makes on its own are not product calls and are not in the call log;
// they are in Deliveries().
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <set>

#include "platform/sim/sim_state.h"
#include "platform/sim/sim_user.h"

namespace sim {
namespace detail {

namespace {

// Handles are invented numbers in separate ranges, and resource handles are a base plus the
// resource id: icon 107 is 0x2006B. The gaps must stay wider than the largest id added, or handles
// of two kinds would collide.
const uintptr_t kModule = 0x00400000;
const uintptr_t kKernel32 = 0x7B400000;
const uintptr_t kUser32 = 0x7B800000;
const uintptr_t kFirstWindow = 0x00010020;
const uintptr_t kIconBase = 0x00020000;
const uintptr_t kSystemIconBase = 0x00028000;
const uintptr_t kCursorBase = 0x00030000;
const uintptr_t kAccelBase = 0x00040000;
const uintptr_t kDcBase = 0x00050000;
const ATOM kFirstAtom = 0xC000;
// Bit 29 of a key message's lParam, which Windows sets while Alt is held.
const LPARAM kAltBit = 0x20000000;

// The quit request is a flag and not an entry in the posted queue. Asking twice therefore leaves
// one quit message with the latest code, and it waits until no matching posted or input message is
// left.
struct Queue {
    std::deque<MSG> posted;
    std::deque<MSG> input;
    bool quit = false;
    int quitCode = 0;
    // Kept here because it is also per process, which lets ResetUser clear it along with the
    // queues.
    DWORD dllDirectories = 0;
};

// The entry outlives the window: destruction only clears record.alive, so tests can still inspect
// it and lookups must check that flag.
struct WindowState {
    sim::Window record;
    WNDPROC proc = nullptr;
    bool destroying = false;
};

std::map<int, Queue> g_queues;  // by pid
std::map<uintptr_t, WindowState> g_windows;
// Handles in creation order, destroyed windows included. The order decides which window has the
// focus and which one paints first.
std::vector<uintptr_t> g_windowOrder;
uintptr_t g_nextWindow = kFirstWindow;
std::vector<ClassRecord> g_classes;
std::vector<Box> g_boxes;
// Used from the front, one for each box. When it is empty, boxes answer IDOK.
std::deque<int> g_answers;
std::function<int(const Box&)> g_boxHandler;
bool g_boxModalLoop = true;
std::vector<Delivery> g_deliveries;
// Receives the message and the standard result, and what it returns replaces that result.
std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, LRESULT)> g_defHook;
CreationReport g_creationReport = CreationReport::Platform;
bool g_stalled = false;
std::map<UINT, std::string> g_strings;
std::vector<int> g_icons;
std::map<int, std::vector<ACCEL>> g_accels;
std::set<std::string> g_hiddenExports;

// Creates an empty queue on first use, so a process needs no setup before it posts or retrieves.
Queue& MyQueue() {
    return g_queues[Current().pid];
}

// Also finds destroyed windows. Use MyWindow where the window must be live and belong to the
// current process.
WindowState* FindWindowState(HWND hwnd) {
    auto it = g_windows.find((uintptr_t)hwnd);
    return it == g_windows.end() ? nullptr : &it->second;
}
// A live window of the current process.
WindowState* MyWindow(HWND hwnd) {
    WindowState* w = FindWindowState(hwnd);
    return w && w->record.alive && w->record.pid == Current().pid ? w : nullptr;
}

// Windows passes numeric ids as pointers whose value fits in 16 bits. A null pointer counts as id
// 0, so callers that need a real string are covered by this test too.
bool IsIntResource(LPCSTR name) {
    return ((uintptr_t)name >> 16) == 0;
}
// Numeric names are logged as "#109", since reading such a pointer as text would fault.
std::string Resource(LPCSTR name) {
    return IsIntResource(name) ? "#" + Num((long long)(uintptr_t)name) : Str(name);
}
bool IsOwnModule(HINSTANCE instance) {
    return instance == nullptr || (uintptr_t)instance == kModule;
}

std::vector<std::string> MsgArgs(const MSG* msg) {
    if (!msg) return {"NULL"};
    return {Ptr(msg), Ptr(msg->hwnd), Num(msg->message), Num((long long)msg->wParam), Num((long long)msg->lParam)};
}

// Sends a message to a window procedure and records it.
LRESULT Deliver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowState* w = FindWindowState(hwnd);
    if (!w || !w->record.alive || !w->proc) return 0;
    // Taken out of the map entry first, so the call does not depend on what the procedure does to
    // the window.
    WNDPROC proc = w->proc;
    // An index and not a reference, because nested deliveries append to the vector and may move
    // its elements. Recording before the call also puts an outer message ahead of those it causes.
    size_t index = g_deliveries.size();
    g_deliveries.push_back({Current().pid, hwnd, message, wParam, lParam, 0});
    LRESULT result = proc(hwnd, message, wParam, lParam);
    g_deliveries[index].result = result;
    return result;
}

// Returns false only when the window is unknown or already dead, so a second call has no effect.
bool DestroyNow(HWND hwnd) {
    WindowState* w = FindWindowState(hwnd);
    if (!w || !w->record.alive) return false;
    if (w->destroying) return true;  // asked again from inside its own destruction
    w->destroying = true;
    w->record.visible = false;
    // Both messages go out while the window still counts as alive, because Deliver drops messages
    // to a dead one. Clearing alive earlier would lose them.
    Deliver(hwnd, WM_DESTROY, 0, 0);
    Deliver(hwnd, WM_NCDESTROY, 0, 0);
    w = FindWindowState(hwnd);
    w->record.alive = false;
    // Messages still queued for a destroyed window are dropped with it.
    Queue& q = g_queues[w->record.pid];
    // The queue is that of the window's own process. Messages for other windows or for none are
    // kept, and so is a pending quit.
    auto forIt = [hwnd](const MSG& m) { return m.hwnd == hwnd; };
    q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), forIt), q.posted.end());
    q.input.erase(std::remove_if(q.input.begin(), q.input.end(), forIt), q.input.end());
    return true;
}

// There is no real focus tracking: the oldest live window of the current process stands in for it,
// visible or not.
HWND FocusWindow() {
    for (uintptr_t value : g_windowOrder) {
        WindowState& w = g_windows[value];
        if (w.record.alive && w.record.pid == Current().pid) return w.record.hwnd;
    }
    return nullptr;
}

// A range of 0 to 0 means no filter, as in the Windows calls. Otherwise both ends are included.
bool InRange(UINT message, UINT lo, UINT hi) {
    return (lo == 0 && hi == 0) || (message >= lo && message <= hi);
}
// Filter -1 selects only messages that belong to no window.
bool ForFilter(HWND msgWindow, HWND filter) {
    if (filter == nullptr) return true;
    if (filter == (HWND)(intptr_t)-1) return msgWindow == nullptr;
    return msgWindow == filter;
}

// The platform's order: posted messages, then input, then the quit message, then painting.
bool Retrieve(MSG* out, HWND filter, UINT lo, UINT hi, bool remove) {
    Queue& q = MyQueue();
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (ForFilter(it->hwnd, filter) && InRange(it->message, lo, hi)) {
            *out = *it;
            // The erase invalidates the iterator, so the function has to return right after it.
            if (remove) q.posted.erase(it);
            return true;
        }
    }
    for (auto it = q.input.begin(); it != q.input.end(); ++it) {
        MSG m = *it;
        // The focus window is chosen at retrieval, not when the input was queued. The change is
        // made to a copy, so input that is only peeked at is assigned afresh next time.
        if (!m.hwnd) m.hwnd = FocusWindow();
        if (ForFilter(m.hwnd, filter) && InRange(m.message, lo, hi)) {
            *out = m;
            if (remove) q.input.erase(it);
            return true;
        }
    }
    // A filter on a particular window hides the quit message, and a message range must include
    // WM_QUIT to let it through.
    if (q.quit && (filter == nullptr || filter == (HWND)(intptr_t)-1) && InRange(WM_QUIT, lo, hi)) {
        *out = MSG{};
        out->message = WM_QUIT;
        out->wParam = (WPARAM)q.quitCode;
        if (remove) q.quit = false;
        return true;
    }
    // Paint messages are not stored anywhere. They are derived from the needsPaint flags, so
    // several changes to one window lead to a single WM_PAINT.
    for (uintptr_t value : g_windowOrder) {
        WindowState& w = g_windows[value];
        if (w.record.alive && w.record.pid == Current().pid && w.record.visible && w.record.needsPaint &&
            ForFilter(w.record.hwnd, filter) && InRange(WM_PAINT, lo, hi)) {
            *out = MSG{};
            out->hwnd = w.record.hwnd;
            out->message = WM_PAINT;
            return true;  // stays until the window is validated
        }
    }
    return false;
}

// What a message box's modal loop does with the owner's queue: dispatch what was posted.
void RunModalLoop() {
    MSG m;
    // Only peeks, so a quit request stays in place for the owner's own message loop.
    while (Retrieve(&m, nullptr, 0, 0, false) && m.message != WM_QUIT && m.message != WM_PAINT) {
        Queue& q = MyQueue();
        // Posted messages are searched first and nothing is filtered, so the one just peeked is
        // the front entry. Deliver does nothing for one without a window, which is thus dropped.
        if (!q.posted.empty()) {
            m = q.posted.front();
            q.posted.pop_front();
        } else {
            break;  // input goes to the box itself, not to the owner
        }
        Deliver(m.hwnd, m.message, m.wParam, m.lParam);
    }
}

// Reached through GetProcAddress and logged under its export name, as if the caller had linked to
// it directly.
BOOL WINAPI SimSetDefaultDllDirectories(DWORD flags) {
    Scope s = Enter("SetDefaultDllDirectories", {Num(flags)});
    if (s.fail) return Injected<BOOL>(s);
    const DWORD known = 0x100 | 0x200 | 0x400 | 0x800 | 0x1000;
    // At least one flag is required and each must be known: 0x900 is accepted, while 0 and 0x2000
    // are refused.
    if (flags == 0 || (flags & ~known)) return Failed(s, ERROR_INVALID_PARAMETER, FALSE);
    MyQueue().dllDirectories = flags;
    return Done(s, TRUE);
}

}  // namespace

void ResetUser() {
    g_queues.clear();
    g_windows.clear();
    g_windowOrder.clear();
    g_nextWindow = kFirstWindow;
    g_classes.clear();
    g_boxes.clear();
    g_answers.clear();
    g_boxHandler = nullptr;
    g_boxModalLoop = true;
    g_deliveries.clear();
    g_defHook = nullptr;
    g_creationReport = CreationReport::Platform;
    g_stalled = false;
    // Default resources for each test. The setters below change them until the next reset.
    g_strings = {{103, "Tovrick"}, {109, "TOVRICK"}};
    g_icons = {107, 108};
    g_accels.clear();
    // Both characters give command 104 and need Alt.
    g_accels[109] = {{FALT, '?', 104}, {FALT, '/', 104}};
    g_hiddenExports.clear();
}

// Peeks without a filter, so a pending quit or a visible window that needs painting also counts.
bool HasQueuedMessage() {
    MSG m;
    return Retrieve(&m, nullptr, 0, 0, false);
}

}  // namespace detail

using namespace detail;

// Replaces the answers not yet used instead of adding to them.
void AnswerBoxes(std::vector<int> answers) {
    g_answers.assign(answers.begin(), answers.end());
}
// While a handler is set it decides every answer, and those from AnswerBoxes stay in their queue.
void OnBox(std::function<int(const Box&)> handler) {
    g_boxHandler = std::move(handler);
}
// When off, a box neither dispatches posted messages nor sends its owner the messages for opening
// and closing.
void SetBoxModalLoop(bool on) {
    g_boxModalLoop = on;
}
const std::vector<Box>& Boxes() {
    return g_boxes;
}

const std::vector<ClassRecord>& Classes() {
    return g_classes;
}
// Returns copies, destroyed windows included, so the result does not change as the simulation goes
// on.
std::vector<Window> Windows() {
    std::vector<Window> out;
    for (uintptr_t value : g_windowOrder) out.push_back(g_windows[value].record);
    return out;
}
// The pointer follows later changes and stays valid after the window is destroyed, until ResetUser
// clears the map.
const Window* FindWindowRecord(HWND hwnd) {
    WindowState* w = FindWindowState(hwnd);
    return w ? &w->record : nullptr;
}
// Affects only what CreateWindowExA returns once its messages have been sent. A refused
// WM_NCCREATE or WM_CREATE still yields null.
void SetCreationReport(CreationReport report) {
    g_creationReport = report;
}

const std::vector<Delivery>& Deliveries() {
    return g_deliveries;
}
std::vector<Delivery> DeliveriesOf(UINT message) {
    std::vector<Delivery> out;
    for (const Delivery& d : g_deliveries)
        if (d.message == message) out.push_back(d);
    return out;
}
void OnDefWindowProc(std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, LRESULT)> hook) {
    g_defHook = std::move(hook);
}

// Goes to the process that is current at the time of the call. With a null window, Retrieve picks
// the target later.
void QueueInput(UINT message, WPARAM wParam, LPARAM lParam, HWND hwnd) {
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    MyQueue().input.push_back(m);
}
void TypeChar(char c, bool alt) {
    // The unsigned cast keeps a character such as 0xE9 from being sign-extended into a huge
    // wParam. The low 1 is the repeat count, so with Alt lParam is 0x20000001.
    QueueInput(alt ? WM_SYSCHAR : WM_CHAR, (WPARAM)(unsigned char)c, 1 | (alt ? kAltBit : 0));
}
// A pending quit or paint is not counted, so HasQueuedMessage can be true while this is 0.
int QueuedMessageCount() {
    Queue& q = MyQueue();
    return (int)(q.posted.size() + q.input.size());
}
// Turns false once the quit message has been retrieved, while QuitCode keeps its value.
bool QuitPosted() {
    return MyQueue().quit;
}
int QuitCode() {
    return MyQueue().quitCode;
}
bool Stalled() {
    return g_stalled;
}

void SetString(UINT id, const std::string& text) {
    g_strings[id] = text;
}
void RemoveString(UINT id) {
    g_strings.erase(id);
}
void RemoveIcon(int id) {
    g_icons.erase(std::remove(g_icons.begin(), g_icons.end(), id), g_icons.end());
}
void SetAccelerators(int id, std::vector<ACCEL> entries) {
    g_accels[id] = std::move(entries);
}
void RemoveAccelerators(int id) {
    g_accels.erase(id);
}
HMODULE ModuleHandle() {
    return (HMODULE)kModule;
}
HMODULE Kernel32Handle() {
    return (HMODULE)kKernel32;
}
// Pure arithmetic: it gives the handle a successful LoadIconA would return, whether or not the
// icon exists.
HICON IconHandle(int id) {
    return (HICON)(kIconBase + (uintptr_t)id);
}
// 32512 is the id of IDC_ARROW, so this equals what LoadCursorA returns for it.
HCURSOR ArrowCursor() {
    return (HCURSOR)(kCursorBase + 32512);
}
HACCEL AcceleratorHandle(int id) {
    return (HACCEL)(kAccelBase + (uintptr_t)id);
}

void SetDllDirectoriesAvailable(bool available) {
    if (available)
        g_hiddenExports.erase("SetDefaultDllDirectories");
    else
        g_hiddenExports.insert("SetDefaultDllDirectories");
}
void HideExport(const std::string& name) {
    g_hiddenExports.insert(name);
}
DWORD DllDirectoryFlags() {
    return MyQueue().dllDirectories;
}

}  // namespace sim

using namespace sim;
using namespace sim::detail;

// ---- Modules.

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
    Scope s = Enter("GetModuleHandleA", {Str(name)});
    if (s.fail) return Injected<HMODULE>(s);
    if (!name) return Done(s, (HMODULE)kModule);
    std::string n = Upper(name);
    // The name is accepted in any case, with or without the extension.
    if (n == "KERNEL32.DLL" || n == "KERNEL32") return Done(s, (HMODULE)kKernel32);
    if (n == "USER32.DLL" || n == "USER32") return Done(s, (HMODULE)kUser32);
    return Failed(s, ERROR_MOD_NOT_FOUND, (HMODULE) nullptr);
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
    Scope s = Enter("GetProcAddress", {Ptr(module), Resource(name)});
    if (s.fail) return Injected<FARPROC>(s);
    // The order matters: the numeric check must come before the set lookup, which builds a string
    // from the name and would read an ordinal as an address.
    if ((uintptr_t)module != kKernel32 || IsIntResource(name) || g_hiddenExports.count(name))
        return Failed(s, ERROR_PROC_NOT_FOUND, (FARPROC) nullptr);
    // The function goes out through a generic pointer type, so the caller must cast it back to the
    // real signature before calling it.
    if (std::strcmp(name, "SetDefaultDllDirectories") == 0)
        return Done(s, (FARPROC)(void (*)(void))SimSetDefaultDllDirectories);
    if (std::strcmp(name, "GetProcessId") == 0) return Done(s, (FARPROC)(void (*)(void))GetProcessId);
    return Failed(s, ERROR_PROC_NOT_FOUND, (FARPROC) nullptr);
}

// ---- Resources.

int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax) {
    Scope s = Enter("LoadStringA", {Ptr(instance), Num(id), Ptr(buffer), Num(bufferMax)});
    if (s.fail) return Injected<int>(s);
    if (!buffer || bufferMax <= 0) return Done(s, 0);
    // Cleared before the lookup, so a caller that ignores the failure finds an empty string.
    buffer[0] = '\0';
    auto it = g_strings.find(id);
    if (!IsOwnModule(instance) || it == g_strings.end()) return Failed(s, ERROR_RESOURCE_NAME_NOT_FOUND, 0);
    // One character is kept for the terminator: with room for 4, "Tovrick" becomes "Tov" and the
    // result is 3.
    size_t n = std::min(it->second.size(), (size_t)bufferMax - 1);
    std::memcpy(buffer, it->second.data(), n);
    buffer[n] = '\0';
    return Done(s, (int)n);
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
    Scope s = Enter("LoadIconA", {Ptr(instance), Resource(name)});
    if (s.fail) return Injected<HICON>(s);
    uintptr_t id = (uintptr_t)name;
    // System icons need a null instance and an id in the predefined range.
    if (instance == nullptr && IsIntResource(name) && id >= 32512 && id <= 32518)
        return Done(s, (HICON)(kSystemIconBase + id));
    // IsOwnModule also accepts null, so the separate test is what keeps a null instance from
    // reaching the program's own icons.
    if (instance != nullptr && IsOwnModule(instance) && IsIntResource(name) &&
        std::find(g_icons.begin(), g_icons.end(), (int)id) != g_icons.end())
        return Done(s, IconHandle((int)id));
    return Failed(s, ERROR_RESOURCE_NAME_NOT_FOUND, (HICON) nullptr);
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
    Scope s = Enter("LoadCursorA", {Ptr(instance), Resource(name)});
    if (s.fail) return Injected<HCURSOR>(s);
    uintptr_t id = (uintptr_t)name;
    if (instance == nullptr && IsIntResource(name) && id >= 32512 && id <= 32651)
        return Done(s, (HCURSOR)(kCursorBase + id));
    return Failed(s, ERROR_RESOURCE_NAME_NOT_FOUND, (HCURSOR) nullptr);
}

HACCEL WINAPI LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) {
    Scope s = Enter("LoadAcceleratorsA", {Ptr(instance), Resource(name)});
    if (s.fail) return Injected<HACCEL>(s);
    uintptr_t id = (uintptr_t)name;
    if (instance != nullptr && IsOwnModule(instance) && IsIntResource(name) && g_accels.count((int)id))
        return Done(s, AcceleratorHandle((int)id));
    return Failed(s, ERROR_RESOURCE_NAME_NOT_FOUND, (HACCEL) nullptr);
}

// ---- Classes and windows.

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
    Scope s = Enter("RegisterClassExA", {Ptr(wc), wc ? Resource(wc->lpszClassName) : std::string("NULL")});
    if (s.fail) return Injected<ATOM>(s);
    // The size field must match the structure exactly, and the class needs a textual name. The
    // null test comes first because the others read through the pointer.
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpszClassName || IsIntResource(wc->lpszClassName))
        return Failed(s, ERROR_INVALID_PARAMETER, (ATOM)0);
    for (const ClassRecord& c : g_classes) {
        // Names are compared without case and only within one process, so a started copy can
        // register the same class again.
        if (c.pid == Current().pid && Upper(c.name) == Upper(wc->lpszClassName))
            return Failed(s, ERROR_CLASS_ALREADY_EXISTS, (ATOM)0);
    }
    ClassRecord record;
    record.pid = Current().pid;
    // This copies the structure but not the strings it points to, so the names are stored
    // separately for use after the call.
    record.fields = *wc;
    record.name = wc->lpszClassName;
    record.menuNameIsNull = wc->lpszMenuName == nullptr;
    if (wc->lpszMenuName) record.menuName = Resource(wc->lpszMenuName);
    // Derived from the count, which only a reset lowers, so atoms are unique across processes:
    // 0xC000, then 0xC001.
    record.atom = (ATOM)(kFirstAtom + g_classes.size());
    g_classes.push_back(record);
    return Done(s, record.atom);
}

HWND WINAPI CreateWindowExA(DWORD exStyle,
                            LPCSTR className,
                            LPCSTR windowName,
                            DWORD style,
                            int x,
                            int y,
                            int width,
                            int height,
                            HWND parent,
                            HMENU menu,
                            HINSTANCE instance,
                            LPVOID param) {
    Scope s = Enter("CreateWindowExA", {Num(exStyle), Resource(className), Str(windowName), Num(style), Num(x), Num(y),
                                        Num(width), Num(height), Ptr(parent), Ptr(menu), Ptr(instance), Ptr(param)});
    if (s.fail) return Injected<HWND>(s);
    // Points into g_classes, so it must not be used once messages are delivered: a window
    // procedure may register a class and move the elements.
    const ClassRecord* cls = nullptr;
    for (const ClassRecord& c : g_classes) {
        if (c.pid != Current().pid) continue;
        // A numeric class name is the atom from RegisterClassExA. A null name counts as atom 0,
        // which no class has.
        if (IsIntResource(className) ? c.atom == (ATOM)(uintptr_t)className
                                     : className && Upper(c.name) == Upper(className))
            cls = &c;
    }
    if (!cls) return Failed(s, ERROR_CANNOT_FIND_WND_CLASS, (HWND) nullptr);
    if (parent && !MyWindow(parent)) return Failed(s, ERROR_INVALID_WINDOW_HANDLE, (HWND) nullptr);
    HWND hwnd = (HWND)g_nextWindow;
    // Handles are not reused before a reset, so a stale one cannot reach a newer window.
    g_nextWindow += 0x10;
    // The entry must exist before the first message, because Deliver looks the window up and its
    // procedure may already use the handle.
    WindowState& state = g_windows[(uintptr_t)hwnd];
    g_windowOrder.push_back((uintptr_t)hwnd);
    state.proc = cls->fields.lpfnWndProc;
    Window& w = state.record;
    w.hwnd = hwnd;
    w.pid = Current().pid;
    w.exStyle = exStyle;
    w.className = cls->name;
    w.titleIsNull = windowName == nullptr;
    if (windowName) w.title = windowName;
    w.style = style;
    w.x = x;
    w.y = y;
    w.width = width;
    w.height = height;
    w.parent = parent;
    w.menu = menu;
    w.instance = instance;
    w.param = param;
    w.visible = w.everVisible = (style & WS_VISIBLE) != 0;
    w.needsPaint = w.visible;

    // The members follow the order of CREATESTRUCTA, which has height before width and y before x.
    CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, (LONG)style, windowName, className, exStyle};
    MINMAXINFO minMax{};
    Deliver(hwnd, WM_GETMINMAXINFO, 0, (LPARAM)&minMax);
    // A zero result refuses the window. DestroyNow still sends the destruction messages, so the
    // procedure can release what it set up.
    if (!Deliver(hwnd, WM_NCCREATE, 0, (LPARAM)&cs)) {
        DestroyNow(hwnd);
        return Done(s, (HWND) nullptr);
    }
    RECT client{};
    Deliver(hwnd, WM_NCCALCSIZE, FALSE, (LPARAM)&client);
    // Only -1 refuses creation here. Any other result lets it go on.
    if (Deliver(hwnd, WM_CREATE, 0, (LPARAM)&cs) == -1) {
        DestroyNow(hwnd);
        return Done(s, (HWND) nullptr);
    }
    // Looked up again because the procedure may have destroyed the window while handling
    // WM_CREATE. No size, move or show message follows then.
    bool alive = FindWindowState(hwnd)->record.alive;
    if (alive) {
        Deliver(hwnd, WM_SIZE, 0, 0);
        Deliver(hwnd, WM_MOVE, 0, 0);
        if (style & WS_VISIBLE) Deliver(hwnd, WM_SHOWWINDOW, TRUE, 0);
    }
    switch (g_creationReport) {
        case CreationReport::Platform:
            // A window destroyed during its own WM_CREATE is reported as not created: Wine 8
            // returns NULL with ERROR_INVALID_WINDOW_HANDLE, as Windows does.
            if (!alive) return Failed(s, ERROR_INVALID_WINDOW_HANDLE, (HWND) nullptr);
            return Done(s, hwnd);
        case CreationReport::Handle:
            return Done(s, hwnd);
        case CreationReport::Null:
            return Done(s, (HWND) nullptr);
    }
    return Done(s, hwnd);
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
    Scope s = Enter("DestroyWindow", {Ptr(hwnd)});
    if (s.fail) return Injected<BOOL>(s);
    WindowState* w = FindWindowState(hwnd);
    // The full lookup is used instead of MyWindow, so that another process's live window is
    // reported as access denied and not as invalid.
    if (!w || !w->record.alive) return Failed(s, ERROR_INVALID_WINDOW_HANDLE, FALSE);
    if (w->record.pid != Current().pid) return Failed(s, ERROR_ACCESS_DENIED, FALSE);
    DestroyNow(hwnd);
    return Done(s, TRUE);
}

BOOL WINAPI ShowWindow(HWND hwnd, int command) {
    Scope s = Enter("ShowWindow", {Ptr(hwnd), Num(command)});
    if (s.fail) return Injected<BOOL>(s);
    WindowState* w = MyWindow(hwnd);
    if (!w) return Failed(s, ERROR_INVALID_WINDOW_HANDLE, FALSE);
    BOOL wasVisible = w->record.visible ? TRUE : FALSE;
    // Every command except SW_HIDE counts as showing. Minimized and maximized states are not told
    // apart.
    bool show = command != SW_HIDE;
    if (show != (bool)wasVisible) {
        Deliver(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        // The flag changes only after the message, so the procedure still sees the old state while
        // handling it.
        w = FindWindowState(hwnd);
        w->record.visible = show;
        if (show) w->record.everVisible = w->record.needsPaint = true;
    }
    return Done(s, wasVisible);
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
    Scope s = Enter("UpdateWindow", {Ptr(hwnd)});
    if (s.fail) return Injected<BOOL>(s);
    WindowState* w = MyWindow(hwnd);
    if (!w) return Failed(s, ERROR_INVALID_WINDOW_HANDLE, FALSE);
    // Delivered directly, ahead of anything queued. The window stays marked for painting unless
    // its procedure calls BeginPaint or passes the message on to DefWindowProcA.
    if (w->record.visible && w->record.needsPaint) Deliver(hwnd, WM_PAINT, 0, 0);
    return Done(s, TRUE);
}

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Scope s = Enter("DefWindowProcA", {Ptr(hwnd), Num(message), Num((long long)wParam), Num((long long)lParam)});
    if (s.fail) return Injected<LRESULT>(s);
    LRESULT standard = 0;
    switch (message) {
        case WM_NCCREATE:
        case WM_NCACTIVATE:
            // CreateWindowExA takes 0 from WM_NCCREATE as a refusal, so a procedure that forwards
            // the message here needs TRUE to get its window.
            standard = TRUE;
            break;
        case WM_CLOSE:
            DestroyNow(hwnd);
            break;
        case WM_PAINT:
            // Without this a window that leaves painting to the default would get WM_PAINT from
            // Retrieve without end.
            if (WindowState* w = MyWindow(hwnd)) w->record.needsPaint = false;
            break;
        default:
            break;
    }
    // The hook runs after the standard effects, so it can change the result but not prevent, say,
    // the destruction on WM_CLOSE.
    if (g_defHook) standard = g_defHook(hwnd, message, wParam, lParam, standard);
    return Done(s, standard);
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    Scope s = Enter("BeginPaint", {Ptr(hwnd), Ptr(paint)});
    if (s.fail) return Injected<HDC>(s);
    WindowState* w = MyWindow(hwnd);
    if (!w || !paint) return Failed(s, w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE, (HDC) nullptr);
    // The window is validated here and not in EndPaint, so a change made during painting can ask
    // for another paint.
    w->record.needsPaint = false;
    *paint = PAINTSTRUCT{};
    // Each window gets its own context from the low 16 bits of its handle: window 0x10020 has
    // 0x50020.
    paint->hdc = (HDC)(kDcBase + ((uintptr_t)hwnd & 0xffff));
    return Done(s, paint->hdc);
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    Scope s = Enter("EndPaint", {Ptr(hwnd), Ptr(paint)});
    if (s.fail) return Injected<BOOL>(s);
    return Done(s, TRUE);
}

// ---- Messages.

BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    Scope s = Enter("GetMessageA", {Ptr(msg), Ptr(hwnd), Num(filterMin), Num(filterMax)});
    if (s.fail) return Injected<BOOL>(s);
    // The error result is -1, which a loop that only tests for nonzero takes as a message.
    if (hwnd && hwnd != (HWND)(intptr_t)-1 && !MyWindow(hwnd)) return Failed(s, ERROR_INVALID_WINDOW_HANDLE, (BOOL)-1);
    // The real call would wait here. The simulation has nothing to wait for, so it ends the
    // caller's loop with a made-up quit message, and g_stalled and kStallCode tell that from a
    // real quit.
    if (!Retrieve(msg, hwnd, filterMin, filterMax, true)) {
        g_stalled = true;
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = kStallCode;
        return Done(s, FALSE);
    }
    return Done(s, msg->message == WM_QUIT ? FALSE : TRUE);
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    Scope s = Enter("PeekMessageA", {Ptr(msg), Ptr(hwnd), Num(filterMin), Num(filterMax), Num(removeFlags)});
    if (s.fail) return Injected<BOOL>(s);
    if (hwnd && hwnd != (HWND)(intptr_t)-1 && !MyWindow(hwnd)) return Failed(s, ERROR_INVALID_WINDOW_HANDLE, FALSE);
    // Without PM_REMOVE the message stays queued. Unlike in GetMessageA, a quit message gives
    // TRUE, so the caller must check for it.
    return Done(s, Retrieve(msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE);
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
    Scope s = Enter("TranslateMessage", MsgArgs(msg));
    if (s.fail) return Injected<BOOL>(s);
    if (!msg) return Done(s, FALSE);
    UINT m = msg->message;
    if (m != WM_KEYDOWN && m != WM_KEYUP && m != WM_SYSKEYDOWN && m != WM_SYSKEYUP) return Done(s, FALSE);
    // Letters, digits and the space bar make characters; the simulation has no keyboard layout.
    WPARAM key = msg->wParam;
    bool printable = (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || key == ' ';
    // Releasing a key, or pressing one that makes no character, still returns TRUE but posts
    // nothing.
    if ((m == WM_KEYDOWN || m == WM_SYSKEYDOWN) && printable) {
        MSG c = *msg;
        c.message = m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        // No Shift state exists, so letters come out in lower case: key 'A' (0x41) gives 'a'
        // (0x61).
        c.wParam = (key >= 'A' && key <= 'Z') ? key - 'A' + 'a' : key;
        // Posted messages precede input, so the character arrives before the next queued key. The
        // copy keeps lParam, and with it the Alt bit that TranslateAcceleratorA tests.
        MyQueue().posted.push_back(c);
    }
    return Done(s, TRUE);
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    Scope s = Enter("DispatchMessageA", MsgArgs(msg));
    if (s.fail) return Injected<LRESULT>(s);
    // A message without a window has no procedure to go to, and skipping it is not an error.
    if (!msg || !msg->hwnd) return Done(s, (LRESULT)0);
    if (!MyWindow(msg->hwnd)) return Failed(s, ERROR_INVALID_WINDOW_HANDLE, (LRESULT)0);
    return Done(s, Deliver(msg->hwnd, msg->message, msg->wParam, msg->lParam));
}

BOOL WINAPI PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Scope s = Enter("PostMessageA", {Ptr(hwnd), Num(message), Num((long long)wParam), Num((long long)lParam)});
    if (s.fail) return Injected<BOOL>(s);
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    if (!hwnd) {
        MyQueue().posted.push_back(m);
        return Done(s, TRUE);
    }
    WindowState* w = FindWindowState(hwnd);
    if (!w || !w->record.alive) return Failed(s, ERROR_INVALID_WINDOW_HANDLE, FALSE);
    // Goes to the queue of the process that owns the window, which need not be the caller.
    g_queues[w->record.pid].posted.push_back(m);
    return Done(s, TRUE);
}

void WINAPI PostQuitMessage(int exitCode) {
    Scope s = Enter("PostQuitMessage", {Num(exitCode)});
    // The call has no result to return, so an injected fault is only logged and no quit is
    // recorded.
    if (s.fail) {
        Injected<int>(s);
        return;
    }
    Queue& q = MyQueue();
    q.quit = true;
    q.quitCode = exitCode;
    Done(s, 0);
}

int WINAPI TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg) {
    std::vector<std::string> args = {Ptr(hwnd), Ptr(table)};
    for (std::string& a : MsgArgs(msg)) args.push_back(a);
    Scope s = Enter("TranslateAcceleratorA", args);
    if (s.fail) return Injected<int>(s);
    // Reverses AcceleratorHandle: 0x4006D gives table 109. The test below rejects handles under
    // the base, for which the subtraction wraps.
    uintptr_t id = (uintptr_t)table - kAccelBase;
    auto it = g_accels.find((int)id);
    if (!table || (uintptr_t)table < kAccelBase || it == g_accels.end())
        return Failed(s, ERROR_INVALID_ACCEL_HANDLE, 0);
    if (!msg) return Done(s, 0);
    if (!MyWindow(hwnd)) return Failed(s, ERROR_INVALID_WINDOW_HANDLE, 0);
    bool alt = (msg->lParam & kAltBit) != 0;
    for (const ACCEL& a : it->second) {
        bool match = false;
        if (msg->message == WM_CHAR || msg->message == WM_SYSCHAR) {
            // A character entry matches the character code; Alt must be held exactly when FALT says so.
            match = !(a.fVirt & FVIRTKEY) && a.key == (msg->wParam & 0xffff) && ((a.fVirt & FALT) != 0) == alt;
        } else if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) {
            // Virtual keys; the simulation holds no Shift or Ctrl state, so entries needing them never match.
            match = (a.fVirt & FVIRTKEY) && a.key == (msg->wParam & 0xffff) && !(a.fVirt & (FSHIFT | FCONTROL)) &&
                    ((a.fVirt & FALT) != 0) == alt;
        }
        if (match) {
            // A high word of 1 marks the command as coming from an accelerator: command 104 is
            // sent as 0x10068. It is delivered before the call returns, so on 1 the caller should
            // not dispatch the key message as well.
            Deliver(hwnd, WM_COMMAND, (WPARAM)(0x10000u | a.cmd), 0);
            return Done(s, 1);
        }
    }
    return Done(s, 0);
}

// ---- Message boxes.

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    Scope s = Enter("MessageBoxA", {Ptr(owner), Str(text), Str(caption), Num(type)});
    if (s.fail) return Injected<int>(s);
    const Window* ownerRecord = FindWindowRecord(owner);
    // A box may have no owner, but one that is given must be live. It may belong to another
    // process, and then gets none of the messages below.
    if (owner && !(ownerRecord && ownerRecord->alive)) return Failed(s, ERROR_INVALID_WINDOW_HANDLE, 0);
    Box box;
    box.pid = Current().pid;
    box.owner = owner;
    box.textIsNull = text == nullptr;
    if (text) box.text = text;
    box.captionIsNull = caption == nullptr;
    if (caption) box.caption = caption;
    box.style = type;
    // The box is recorded before anything is delivered, so boxes opened from inside this one come
    // after it. The index stays right even when they move the vector.
    size_t index = g_boxes.size();
    g_boxes.push_back(box);

    // Wine 8 sends these to a hidden owner: cancel-mode and disable when the box opens, enable
    // and activation when it closes.
    bool disables = g_boxModalLoop && MyWindow(owner);
    if (disables) {
        Deliver(owner, WM_CANCELMODE, 0, 0);
        Deliver(owner, WM_ENABLE, FALSE, 0);
    }
    if (g_boxModalLoop) RunModalLoop();
    int answer = IDOK;
    if (g_boxHandler) {
        // The handler runs while the box counts as open, so it can post messages, queue input or
        // destroy the owner.
        answer = g_boxHandler(box);
    } else if (!g_answers.empty()) {
        answer = g_answers.front();
        g_answers.pop_front();
    }
    if (g_boxModalLoop) RunModalLoop();  // what the handler posted arrives before the box closes
    // Checked again because the owner may have been destroyed while the box was open.
    if (disables && MyWindow(owner)) {
        Deliver(owner, WM_ENABLE, TRUE, 0);
        Deliver(owner, WM_NCACTIVATE, TRUE, 0);
        Deliver(owner, WM_ACTIVATE, 1, 0);
        Deliver(owner, WM_SETFOCUS, 0, 0);
    }
    g_boxes[index].answer = answer;
    return Done(s, answer);
}
