// Simulated Windows: call log, fault injection, processes, handles and the last-error value.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/sim/sim_process.h"
#include "platform/sim/sim_state.h"

namespace sim {
namespace detail {

namespace {
struct Fault {
    std::string op;
    int nth;
    long long result;
    DWORD lastError;
};
std::vector<Call> g_calls;
std::vector<Fault> g_faults;
std::map<std::string, int> g_counts;
std::vector<std::unique_ptr<Process>> g_processes;
Process* g_current = nullptr;
std::map<uintptr_t, Object> g_handles;
uintptr_t g_nextHandle = 0x100;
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

Scope Enter(const char* op, std::vector<std::string> args) {
    Scope scope;
    scope.index = g_calls.size();
    Call call;
    call.op = op;
    call.args = std::move(args);
    call.pid = g_current ? g_current->pid : 0;
    call.tick = sim::Now();
    g_calls.push_back(std::move(call));
    int n = ++g_counts[op];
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

void ReleaseHandle(HANDLE handle, int pid) {
    Object* object = FindHandle(handle);
    if (!object) return;
    auto inheritor = std::find(object->alsoHeldBy.begin(), object->alsoHeldBy.end(), pid);
    if (inheritor != object->alsoHeldBy.end()) {
        object->alsoHeldBy.erase(inheritor);
        return;
    }
    if (!object->alsoHeldBy.empty()) {  // the object lives on in a process that inherited it
        object->owner = object->alsoHeldBy.front();
        object->alsoHeldBy.erase(object->alsoHeldBy.begin());
        return;
    }
    bool deleteOnClose = object->kind == Kind::File && object->deleteOnClose;
    std::string path = object->kind == Kind::File ? object->path : std::string();
    DropHandle(handle);
    if (deleteOnClose)
        RemoveNode(path);
    else if (!path.empty())
        Collect(path);
}

}  // namespace detail

using namespace detail;

void Reset() {
    g_calls.clear();
    g_faults.clear();
    g_counts.clear();
    g_handles.clear();
    g_nextHandle = 0x100;
    g_processes.clear();
    auto first = std::make_unique<Process>();
    first->pid = 1;
    // A program the user started from the folder it lies in; no file is made for it.
    first->modulePath = "C:\\users\\tester\\program.exe";
    first->commandLine = "\"C:\\users\\tester\\program.exe\"";
    first->currentFolder = "C:\\users\\tester";
    g_current = first.get();
    g_processes.push_back(std::move(first));
    ResetFiles();
    ResetShell();
    ResetRegistry();
    ResetUser();
    ResetProcesses();
}

const std::vector<Call>& Calls() {
    return g_calls;
}
std::vector<Call> CallsOf(const std::string& op) {
    std::vector<Call> out;
    for (const Call& c : g_calls)
        if (c.op == op) out.push_back(c);
    return out;
}
int CallCount(const std::string& op) {
    auto it = g_counts.find(op);
    return it == g_counts.end() ? 0 : it->second;
}
void ClearCalls() {
    g_calls.clear();
    g_counts.clear();
}

void FailCall(const std::string& op, int nth, long long result, DWORD lastError) {
    g_faults.push_back({op, nth, result, lastError});
}

int OpenHandleCount() {
    int n = 0;
    for (auto& [value, object] : g_handles)
        if (HeldBy(object, Current().pid)) ++n;
    return n;
}

}  // namespace sim

using namespace sim::detail;

DWORD WINAPI GetLastError(void) {
    return Current().lastError;
}
void WINAPI SetLastError(DWORD code) {
    Current().lastError = code;
}

BOOL WINAPI CloseHandle(HANDLE handle) {
    Scope s = Enter("CloseHandle", {Ptr(handle)});
    if (s.fail) return Injected<BOOL>(s);
    Object* object = FindHandle(handle);
    if (!object || object->kind == Kind::Search || object->kind == Kind::Key || !HeldBy(*object, Current().pid))
        return Failed(s, ERROR_INVALID_HANDLE, FALSE);
    ReleaseHandle(handle, Current().pid);
    return Done(s, TRUE);
}
