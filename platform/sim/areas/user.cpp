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

#include "platform/sim/areas/user.h"

#include "platform/sim/areas/files.h"
#include "platform/sim/areas/process.h"
#include "platform/sim/areas/registry.h"

namespace sim::detail {

namespace {

const uintptr_t kFirstWindow = 0x00010020;
const uintptr_t kDcBase = 0x00050000;
const ATOM kFirstAtom = 0xC000;

UserState g_user;

// A live window of the current process.
WindowState* MyWindow(HWND hwnd) {
    WindowState* w = FindWindowState(hwnd);
    return w && w->record.alive && w->record.pid == Current().pid ? w : nullptr;
}

bool IsIntResource(LPCSTR name) {
    return ((uintptr_t)name >> 16) == 0;  // MAKEINTRESOURCE: a number in the low word
}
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
    WNDPROC proc = w->proc;
    size_t index = g_user.deliveries.size();
    g_user.deliveries.push_back({Current().pid, hwnd, message, wParam, lParam, 0});
    LRESULT result = proc(hwnd, message, wParam, lParam);
    g_user.deliveries[index].result = result;
    return result;
}

bool DestroyNow(HWND hwnd) {
    WindowState* w = FindWindowState(hwnd);
    if (!w || !w->record.alive) return false;
    if (w->destroying) return true;  // asked again from inside its own destruction
    w->destroying = true;
    Deliver(hwnd, WM_DESTROY, 0, 0);
    Deliver(hwnd, WM_NCDESTROY, 0, 0);
    w = FindWindowState(hwnd);
    w->record.alive = false;
    // Messages still queued for a destroyed window are dropped with it.
    Queue& q = g_user.queues[w->record.pid];
    auto forIt = [hwnd](const MSG& m) { return m.hwnd == hwnd; };
    q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), forIt), q.posted.end());
    q.input.erase(std::remove_if(q.input.begin(), q.input.end(), forIt), q.input.end());
    return true;
}

// Retrieval with a window or message-range filter is not simulated: nothing of ours filters.
void RequireNoFilter(const char* op, HWND hwnd, UINT lo, UINT hi) {
    if (hwnd || lo || hi) {
        std::fprintf(stderr, "sim: %s with a filter is not simulated\n", op);
        std::abort();
    }
}

// The platform's order: posted messages, then input, then the quit message. Windows are never
// shown, so nothing is ever painted.
bool Retrieve(MSG* out, bool remove) {
    Queue& q = MyQueue();
    for (std::deque<MSG>* queue : {&q.posted, &q.input}) {
        if (!queue->empty()) {
            *out = queue->front();
            if (remove) queue->pop_front();
            return true;
        }
    }
    if (q.quit) {
        *out = MSG{};
        out->message = WM_QUIT;
        out->wParam = (WPARAM)q.quitCode;
        if (remove) q.quit = false;
        return true;
    }
    return false;
}

// What a message box's modal loop does with the owner's queue: dispatch what was posted.
void RunModalLoop() {
    MSG m;
    while (Retrieve(&m, false) && m.message != WM_QUIT) {
        Queue& q = MyQueue();
        if (!q.posted.empty()) {
            m = q.posted.front();
            q.posted.pop_front();
        } else {
            break;  // input goes to the box itself, not to the owner
        }
        Deliver(m.hwnd, m.message, m.wParam, m.lParam);
    }
}

BOOL WINAPI SimSetDefaultDllDirectories(DWORD flags) {
    Scope s = Enter("SetDefaultDllDirectories", {Num(flags)});
    if (s.fail) return Injected<BOOL>(s);
    const DWORD known = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_APPLICATION_DIR |
                        LOAD_LIBRARY_SEARCH_USER_DIRS | LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
    if (flags == 0 || (flags & ~known)) return Failed(s, ERROR_INVALID_PARAMETER, FALSE);
    MyQueue().dllDirectories = flags;
    return Done(s, TRUE);
}

}  // namespace

UserState& User() {
    return g_user;
}

Queue& MyQueue() {
    return g_user.queues[Current().pid];
}

WindowState* FindWindowState(HWND hwnd) {
    auto it = g_user.windows.find((uintptr_t)hwnd);
    return it == g_user.windows.end() ? nullptr : &it->second;
}
HMODULE ProgramModule() {
    return (HMODULE)kModule;
}

void ResetUser() {
    g_user = UserState();
    g_user.nextWindow = kFirstWindow;
}

bool HasQueuedMessage() {
    MSG m;
    return Retrieve(&m, false);
}

}  // namespace sim::detail

using namespace sim;
using namespace sim::detail;

// ---- Modules.

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
    Scope s = Enter("GetModuleHandleA", {Str(name)});
    if (s.fail) return Injected<HMODULE>(s);
    if (!name) return Done(s, (HMODULE)kModule);
    std::string n = Upper(name);
    if (n == "KERNEL32.DLL" || n == "KERNEL32") return Done(s, (HMODULE)kKernel32);
    if (n == "NTDLL.DLL" || n == "NTDLL") return Done(s, (HMODULE)kNtdll);
    return Failed(s, ERROR_MOD_NOT_FOUND, (HMODULE) nullptr);
}

HMODULE WINAPI LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags) {
    std::string n = FromWide(name);
    Scope s = Enter("LoadLibraryExW", {n, Ptr(file), Num(flags)});
    if (s.fail) return Injected<HMODULE>(s);
    const DWORD search = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_APPLICATION_DIR |
                         LOAD_LIBRARY_SEARCH_USER_DIRS | LOAD_LIBRARY_SEARCH_SYSTEM32 |
                         LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
    if (file || (flags & ~search) || ((flags & search) && g_user.hiddenExports.count("SetDefaultDllDirectories")))
        return Failed(s, ERROR_INVALID_PARAMETER, (HMODULE) nullptr);
    if (n.empty() || n.find_first_of("\\/:") != std::string::npos)
        return Failed(s, ERROR_MOD_NOT_FOUND, (HMODULE) nullptr);
    std::string key = Upper(n);
    if (!g_user.libraries.count(key)) g_user.libraries[key] = kLibraryBase + 0x10000 * (g_user.libraries.size() + 1);
    MyQueue().libraries.push_back(n);
    return Done(s, (HMODULE)g_user.libraries[key]);
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
    Scope s = Enter("GetProcAddress", {Ptr(module), Resource(name)});
    if (s.fail) return Injected<FARPROC>(s);
    if (((uintptr_t)module != kKernel32 && (uintptr_t)module != kNtdll) || IsIntResource(name) ||
        g_user.hiddenExports.count(name))
        return Failed(s, ERROR_PROC_NOT_FOUND, (FARPROC) nullptr);
    if ((uintptr_t)module == kNtdll) {
        if (std::strcmp(name, "NtDeleteKey") == 0) return Done(s, (FARPROC)(void (*)(void))SimNtDeleteKey);
        if (std::strcmp(name, "NtQueryObject") == 0) return Done(s, (FARPROC)(void (*)(void))SimNtQueryObject);
        return Failed(s, ERROR_PROC_NOT_FOUND, (FARPROC) nullptr);
    }
    if (std::strcmp(name, "SetDefaultDllDirectories") == 0)
        return Done(s, (FARPROC)(void (*)(void))SimSetDefaultDllDirectories);
    if (std::strcmp(name, "GetProcessId") == 0) return Done(s, (FARPROC)(void (*)(void))GetProcessId);
    if (std::strcmp(name, "GetFinalPathNameByHandleA") == 0)
        return Done(s, (FARPROC)(void (*)(void))GetFinalPathNameByHandleA);
    if (std::strcmp(name, "GetFinalPathNameByHandleW") == 0)
        return Done(s, (FARPROC)(void (*)(void))GetFinalPathNameByHandleW);
    if (std::strcmp(name, "GetFileInformationByHandleEx") == 0)
        return Done(s, (FARPROC)(void (*)(void))GetFileInformationByHandleEx);
    if (std::strcmp(name, "SetFileInformationByHandle") == 0)
        return Done(s, (FARPROC)(void (*)(void))SetFileInformationByHandle);
    if (std::strcmp(name, "QueryFullProcessImageNameW") == 0)
        return Done(s, (FARPROC)(void (*)(void))SimQueryFullProcessImageNameW);
    return Failed(s, ERROR_PROC_NOT_FOUND, (FARPROC) nullptr);
}

// ---- Resources.

int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax) {
    Scope s = Enter("LoadStringA", {Ptr(instance), Num(id), Ptr(buffer), Num(bufferMax)});
    if (s.fail) return Injected<int>(s);
    if (!buffer || bufferMax <= 0) return Done(s, 0);
    buffer[0] = '\0';
    auto it = g_user.strings.find(id);
    if (!IsOwnModule(instance) || it == g_user.strings.end()) return Failed(s, ERROR_RESOURCE_NAME_NOT_FOUND, 0);
    size_t n = std::min(it->second.size(), (size_t)bufferMax - 1);
    std::memcpy(buffer, it->second.data(), n);
    buffer[n] = '\0';
    return Done(s, (int)n);
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
    Scope s = Enter("LoadIconA", {Ptr(instance), Resource(name)});
    if (s.fail) return Injected<HICON>(s);
    uintptr_t id = (uintptr_t)name;
    if (instance != nullptr && IsOwnModule(instance) && IsIntResource(name) &&
        std::find(g_user.icons.begin(), g_user.icons.end(), (int)id) != g_user.icons.end())
        return Done(s, (HICON)(kIconBase + id));
    return Failed(s, ERROR_RESOURCE_NAME_NOT_FOUND, (HICON) nullptr);
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
    Scope s = Enter("LoadCursorA", {Ptr(instance), Resource(name)});
    if (s.fail) return Injected<HCURSOR>(s);
    uintptr_t id = (uintptr_t)name;
    if (instance == nullptr && IsIntResource(name) && id == (uintptr_t)IDC_ARROW)
        return Done(s, (HCURSOR)(kCursorBase + id));
    return Failed(s, ERROR_RESOURCE_NAME_NOT_FOUND, (HCURSOR) nullptr);
}

HACCEL WINAPI LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) {
    Scope s = Enter("LoadAcceleratorsA", {Ptr(instance), Resource(name)});
    if (s.fail) return Injected<HACCEL>(s);
    uintptr_t id = (uintptr_t)name;
    if (instance != nullptr && IsOwnModule(instance) && IsIntResource(name) && g_user.accelTables.count((int)id))
        return Done(s, (HACCEL)(kAccelBase + id));
    return Failed(s, ERROR_RESOURCE_NAME_NOT_FOUND, (HACCEL) nullptr);
}

// ---- Classes and windows.

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
    Scope s = Enter("RegisterClassExA", {Ptr(wc), wc ? Resource(wc->lpszClassName) : std::string("NULL")});
    if (s.fail) return Injected<ATOM>(s);
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpszClassName || IsIntResource(wc->lpszClassName))
        return Failed(s, ERROR_INVALID_PARAMETER, (ATOM)0);
    // An empty name is refused, the last error left as it was, as Wine 8 was measured to do;
    // Windows documents nothing for it.
    if (!*wc->lpszClassName) return Done(s, (ATOM)0);
    for (const ClassRecord& c : g_user.classes) {
        if (c.pid == Current().pid && Upper(c.name) == Upper(wc->lpszClassName))
            return Failed(s, ERROR_CLASS_ALREADY_EXISTS, (ATOM)0);
    }
    ClassRecord record;
    record.pid = Current().pid;
    record.fields = *wc;
    record.name = wc->lpszClassName;
    record.menuNameIsNull = wc->lpszMenuName == nullptr;
    if (wc->lpszMenuName) record.menuName = Resource(wc->lpszMenuName);
    record.atom = (ATOM)(kFirstAtom + g_user.classes.size());
    g_user.classes.push_back(record);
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
    const ClassRecord* cls = nullptr;
    for (const ClassRecord& c : g_user.classes) {
        if (c.pid != Current().pid) continue;
        if (IsIntResource(className) ? c.atom == (ATOM)(uintptr_t)className
                                     : className && Upper(c.name) == Upper(className))
            cls = &c;
    }
    if (!cls) return Failed(s, ERROR_CANNOT_FIND_WND_CLASS, (HWND) nullptr);
    if (parent && !MyWindow(parent)) return Failed(s, ERROR_INVALID_WINDOW_HANDLE, (HWND) nullptr);
    HWND hwnd = (HWND)g_user.nextWindow;
    g_user.nextWindow += 0x10;
    WindowState& state = g_user.windows[(uintptr_t)hwnd];
    g_user.windowOrder.push_back((uintptr_t)hwnd);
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
    w.everVisible = (style & WS_VISIBLE) != 0;

    CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, (LONG)style, windowName, className, exStyle};
    MINMAXINFO minMax{};
    Deliver(hwnd, WM_GETMINMAXINFO, 0, (LPARAM)&minMax);
    if (!Deliver(hwnd, WM_NCCREATE, 0, (LPARAM)&cs)) {
        DestroyNow(hwnd);
        return Done(s, (HWND) nullptr);
    }
    RECT client{};
    Deliver(hwnd, WM_NCCALCSIZE, FALSE, (LPARAM)&client);
    if (Deliver(hwnd, WM_CREATE, 0, (LPARAM)&cs) == -1) {
        DestroyNow(hwnd);
        return Done(s, (HWND) nullptr);
    }
    bool alive = FindWindowState(hwnd)->record.alive;
    if (alive) {
        Deliver(hwnd, WM_SIZE, 0, 0);
        Deliver(hwnd, WM_MOVE, 0, 0);
        if (style & WS_VISIBLE) Deliver(hwnd, WM_SHOWWINDOW, TRUE, 0);
    }
    // A window destroyed during its own WM_CREATE is reported as not created: Wine 8 returns NULL
    // with ERROR_INVALID_WINDOW_HANDLE, as Windows does.
    if (!alive) return Failed(s, ERROR_INVALID_WINDOW_HANDLE, (HWND) nullptr);
    return Done(s, hwnd);
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
    Scope s = Enter("DestroyWindow", {Ptr(hwnd)});
    if (s.fail) return Injected<BOOL>(s);
    WindowState* w = FindWindowState(hwnd);
    if (!w || !w->record.alive) return Failed(s, ERROR_INVALID_WINDOW_HANDLE, FALSE);
    if (w->record.pid != Current().pid) return Failed(s, ERROR_ACCESS_DENIED, FALSE);
    DestroyNow(hwnd);
    return Done(s, TRUE);
}

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Scope s = Enter("DefWindowProcA", {Ptr(hwnd), Num(message), Num((long long)wParam), Num((long long)lParam)});
    if (s.fail) return Injected<LRESULT>(s);
    LRESULT standard = 0;
    switch (message) {
        case WM_NCCREATE:
        case WM_NCACTIVATE:
            standard = TRUE;
            break;
        default:
            break;
    }
    if (g_user.defHook) standard = g_user.defHook(hwnd, message, wParam, lParam, standard);
    return Done(s, standard);
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    Scope s = Enter("BeginPaint", {Ptr(hwnd), Ptr(paint)});
    if (s.fail) return Injected<HDC>(s);
    WindowState* w = MyWindow(hwnd);
    if (!w || !paint) return Failed(s, w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE, (HDC) nullptr);
    *paint = PAINTSTRUCT{};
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
    RequireNoFilter("GetMessageA", hwnd, filterMin, filterMax);
    if (!Retrieve(msg, true)) {
        g_user.stalled = true;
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
    RequireNoFilter("PeekMessageA", hwnd, filterMin, filterMax);
    return Done(s, Retrieve(msg, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE);
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
    Scope s = Enter("TranslateMessage", MsgArgs(msg));
    if (s.fail) return Injected<BOOL>(s);
    if (!msg) return Done(s, FALSE);
    UINT m = msg->message;
    // Key messages would make characters; with no keyboard simulated, none are ever queued.
    bool key = m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP;
    return Done(s, key ? TRUE : FALSE);
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    Scope s = Enter("DispatchMessageA", MsgArgs(msg));
    if (s.fail) return Injected<LRESULT>(s);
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
    g_user.queues[w->record.pid].posted.push_back(m);
    return Done(s, TRUE);
}

void WINAPI PostQuitMessage(int exitCode) {
    Scope s = Enter("PostQuitMessage", {Num(exitCode)});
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
    uintptr_t id = (uintptr_t)table - kAccelBase;
    if (!table || (uintptr_t)table < kAccelBase || !g_user.accelTables.count((int)id))
        return Failed(s, ERROR_INVALID_ACCEL_HANDLE, 0);
    if (!msg) return Done(s, 0);
    if (!MyWindow(hwnd)) return Failed(s, ERROR_INVALID_WINDOW_HANDLE, 0);
    // The tables' entries are not simulated: nothing is translated. A test that needs a
    // translation injects this call's result.
    return Done(s, 0);
}

// ---- Message boxes.

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    Scope s = Enter("MessageBoxA", {Ptr(owner), Str(text), Str(caption), Num(type)});
    if (s.fail) return Injected<int>(s);
    const WindowState* ownerState = FindWindowState(owner);
    if (owner && !(ownerState && ownerState->record.alive)) return Failed(s, ERROR_INVALID_WINDOW_HANDLE, 0);
    Box box;
    box.pid = Current().pid;
    box.owner = owner;
    box.textIsNull = text == nullptr;
    if (text) box.text = text;
    box.captionIsNull = caption == nullptr;
    if (caption) box.caption = caption;
    box.style = type;
    std::shared_ptr<Box> kept = Attach(s.index, box);

    // Wine 8 sends these to a hidden owner: cancel-mode and disable when the box opens, enable
    // and activation when it closes.
    bool disables = MyWindow(owner) != nullptr;
    if (disables) {
        Deliver(owner, WM_CANCELMODE, 0, 0);
        Deliver(owner, WM_ENABLE, FALSE, 0);
    }
    RunModalLoop();
    int answer = IDOK;
    if (g_user.boxHandler) {
        answer = g_user.boxHandler(box);
    } else if (!g_user.answers.empty()) {
        answer = g_user.answers.front();
        g_user.answers.pop_front();
    }
    RunModalLoop();  // what the handler posted arrives before the box closes
    if (disables && MyWindow(owner)) {
        Deliver(owner, WM_ENABLE, TRUE, 0);
        Deliver(owner, WM_NCACTIVATE, TRUE, 0);
        Deliver(owner, WM_ACTIVATE, 1, 0);
        Deliver(owner, WM_SETFOCUS, 0, 0);
    }
    kept->answer = answer;
    return Done(s, answer);
}
