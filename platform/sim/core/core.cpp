// The core of the simulated machine: call log, vocabulary, faults, clock, processes and handles.
#include "platform/sim/core/core.h"

#include "platform/sim/core/crash.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

namespace sim::detail {

namespace {

// Every name the call log can hold: each simulated call, and the end of a process.
const char kOperationNames[] =
    "BeginPaint CloseHandle CopyFileA CreateEventA CreateFileA CreateFileW CreateHardLinkA "
    "CreateProcessA CreateProcessW CreateWindowExA DefWindowProcA DeleteFileA DeleteFileW DestroyWindow "
    "DispatchMessageA DuplicateHandle EndPaint FindClose FindFirstFileA FindFirstFileExW FindNextFileA "
    "FindNextFileW GetCommandLineW GetCurrentDirectoryA GetCurrentProcess GetCurrentProcessId "
    "GetFileAttributesA GetFileAttributesW GetFileInformationByHandle GetFileInformationByHandleEx "
    "GetFinalPathNameByHandleA "
    "GetFinalPathNameByHandleW GetMessageA GetModuleFileNameW GetModuleHandleA "
    "GetProcAddress GetProcessId GetTempPathW GetTickCount "
    "LoadAcceleratorsA LoadCursorA LoadIconA LoadLibraryExW LoadStringA MessageBoxA MoveFileA "
    "MsgWaitForMultipleObjects NtDeleteKey NtQueryObject PeekMessageA PostMessageA PostQuitMessage ProcessEnd "
    "QueryFullProcessImageNameW ReadFile RegCloseKey RegEnumKeyExA RegEnumKeyExW RegOpenKeyExA RegOpenKeyExW "
    "RegQueryValueExA RegQueryValueExW RegisterClassExA RemoveDirectoryW ResumeThread SHDeleteKeyW "
    "SHFileOperationA SHFileOperationW SHGetSpecialFolderPathW "
    "SetCurrentDirectoryA SetDefaultDllDirectories SetFileAttributesA SetFileAttributesW "
    "SetFileInformationByHandle Sleep TerminateProcess "
    "TranslateAcceleratorA TranslateMessage WaitForInputIdle WaitForSingleObject WriteFile";

struct Fault {
    std::string op;
    int nth;
    long long result;
    DWORD lastError;
};
std::vector<Call> g_calls;
std::vector<Fault> g_faults;
struct Hook {
    std::string op;
    int nth;
    std::function<void()> body;
};
std::vector<Hook> g_hooks;
std::map<std::string, int> g_counts;
DWORD g_clock = kFirstTick;
std::vector<std::unique_ptr<Process>> g_processes;
Process* g_current = nullptr;
std::map<uintptr_t, Object> g_handles;
const uintptr_t kFirstHandle = 0x100;  // handle values are multiples of 4, as on Windows
uintptr_t g_nextHandle = kFirstHandle;

}  // namespace

std::string Upper(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = (char)std::toupper((unsigned char)c);
    return out;
}
std::string Str(LPCSTR s) {
    return s ? std::string(s) : std::string("NULL");
}
std::string Num(long long n) {
    return std::to_string(n);
}
std::string Ptr(const void* p) {
    return p ? std::to_string((long long)(intptr_t)p) : std::string("NULL");
}

void NotSimulated(const std::string& what) {
    std::fprintf(stderr, "sim: not simulated: %s\n", what.c_str());
    std::abort();
}

bool IsOperation(const std::string& op) {
    static const std::set<std::string> operations = [] {
        std::set<std::string> names;
        std::istringstream words(kOperationNames);
        for (std::string name; words >> name;) names.insert(name);
        return names;
    }();
    return operations.count(op) != 0;
}
void RequireOperation(const std::string& op) {
    if (!IsOperation(op)) {
        std::fprintf(stderr, "sim: \"%s\" is no operation of the simulation\n", op.c_str());
        std::abort();
    }
}

std::vector<Call>& Log() {
    return g_calls;
}
int LoggedCount(const std::string& op) {
    auto it = g_counts.find(op);
    return it == g_counts.end() ? 0 : it->second;
}
void ClearLog() {
    g_calls.clear();
    g_counts.clear();
}
void AddFault(const std::string& op, int nth, long long result, DWORD lastError) {
    g_faults.push_back({op, nth, result, lastError});
}
void AddHook(const std::string& op, int nth, std::function<void()> body) {
    g_hooks.push_back({op, nth, std::move(body)});
}

Scope Enter(const char* op, std::vector<std::string> args) {
    RequireOperation(op);
    // A process ended from outside makes no further call (its own end is not one).
    if (g_current && std::string(op) != "ProcessEnd") CountTowardCut(g_current->pid);
    Scope scope;
    scope.index = g_calls.size();
    Call call;
    call.op = op;
    call.args = std::move(args);
    call.pid = g_current ? g_current->pid : 0;
    call.tick = g_clock;
    g_calls.push_back(std::move(call));
    int n = ++g_counts[op];
    for (size_t i = 0; i < g_hooks.size(); ++i) {
        if (g_hooks[i].op != op || (g_hooks[i].nth != 0 && g_hooks[i].nth != n)) continue;
        // A hook of every call stays; the body may add hooks, so it runs from a copy.
        std::function<void()> body = g_hooks[i].body;
        if (g_hooks[i].nth != 0) g_hooks.erase(g_hooks.begin() + (long)i);
        body();
        break;
    }
    for (const Fault& f : g_faults) {
        if (f.op == op && (f.nth == 0 || f.nth == n)) {
            scope.fail = true;
            scope.result = f.result;
            Current().lastError = f.lastError;
            break;
        }
    }
    return scope;
}

void Leave(const Scope& scope, long long result) {
    g_calls[scope.index].result = result;
    g_calls[scope.index].lastError = Current().lastError;
}

DWORD& Clock() {
    return g_clock;
}

Process& Current() {
    return *g_current;
}
void SetCurrent(Process* process) {
    g_current = process;
}
std::vector<std::unique_ptr<Process>>& Processes() {
    return g_processes;
}
Process* FindProcess(int pid) {
    for (auto& p : g_processes)
        if (p->pid == pid) return p.get();
    return nullptr;
}

HANDLE AddHandle(const Object& object) {
    uintptr_t value = g_nextHandle;
    g_nextHandle += 4;
    g_handles[value] = object;
    return (HANDLE)value;
}
Object* FindHandle(HANDLE handle) {
    auto it = g_handles.find((uintptr_t)handle);
    return it == g_handles.end() ? nullptr : &it->second;
}
void DropHandle(HANDLE handle) {
    g_handles.erase((uintptr_t)handle);
}
std::map<uintptr_t, Object>& Handles() {
    return g_handles;
}
bool HeldBy(const Object& object, int pid) {
    return object.owner == pid ||
           std::find(object.alsoHeldBy.begin(), object.alsoHeldBy.end(), pid) != object.alsoHeldBy.end();
}

void ResetCore(const std::string& commandLine, const std::string& modulePath, const std::string& currentFolder) {
    ClearLog();
    g_faults.clear();
    g_hooks.clear();
    ResetCuts();
    g_handles.clear();
    g_nextHandle = kFirstHandle;
    g_clock = kFirstTick;
    g_processes.clear();
    auto first = std::make_unique<Process>();
    first->pid = 1;
    first->commandLine = commandLine;
    first->modulePath = modulePath;
    first->currentFolder = currentFolder;
    g_current = first.get();
    g_processes.push_back(std::move(first));
}

}  // namespace sim::detail

using namespace sim::detail;

DWORD WINAPI GetLastError(void) {
    return Current().lastError;
}
void WINAPI SetLastError(DWORD code) {
    Current().lastError = code;
}
