// Simulated Windows: processes, process handles and their inheritance, waits and the virtual clock.
//
// One process runs at a time, on the test's thread; the others wait to be run (RunAs) or have
// ended. Time passes only in waits, which jump the clock to the moment they end, ending on the way
// every process whose end was scheduled before that moment.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/sim/areas/process.h"
#include "platform/sim/areas/user.h"

namespace sim::detail {

namespace {
const HANDLE kCurrentProcess = (HANDLE)(intptr_t)-1;
const HANDLE kCurrentThread = (HANDLE)(intptr_t)-2;
ProcessState g_state;
}  // namespace

ProcessState& ProcessArea() {
    return g_state;
}

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Search:
            return "Search";
        case Kind::File:
            return "File";
        case Kind::Key:
            return "Key";
        case Kind::Process:
            return "Process";
        case Kind::Thread:
            return "Thread";
        case Kind::Hold:
            return "Hold";
        case Kind::Event:
            return "Event";
    }
    return "?";
}

DWORD Until(DWORD tick) {
    DWORD delta = tick - Clock();
    return (int32_t)delta < 0 ? 0 : delta;
}

void EndNow(Process& process, DWORD exitCode) {
    if (!process.running) return;
    Process* previous = &Current();
    SetCurrent(&process);
    Scope s = Enter("ProcessEnd", {Num(exitCode)});
    process.running = false;
    process.exitCode = exitCode;
    process.endTick = Clock();
    process.endScheduled = false;
    std::vector<uintptr_t> held;
    for (auto& [value, object] : Handles())
        if (HeldBy(object, process.pid)) held.push_back(value);
    for (uintptr_t value : held) ReleaseHandle((HANDLE)value, process.pid);
    Collect(process.modulePath);  // its program file, if it was to go
    Done(s, (long long)exitCode);
    SetCurrent(previous);
}

void AdvanceBy(DWORD milliseconds) {
    for (;;) {
        Process* next = nullptr;
        for (auto& p : Processes())
            if (p->running && p->endScheduled && Until(p->endAt) <= milliseconds &&
                (!next || Until(p->endAt) < Until(next->endAt)))
                next = p.get();
        if (!next) break;
        DWORD step = Until(next->endAt);
        Clock() += step;
        milliseconds -= step;
        EndNow(*next, next->scheduledExitCode);
    }
    Clock() += milliseconds;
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
    // A file whose folder was renamed away under Wine's rule is not deleted by its last close, as
    // Wine was measured to do.
    bool deleteOnClose = object->kind == Kind::File && object->deleteOnClose && object->namedAt.empty();
    std::string path = object->kind == Kind::File || object->kind == Kind::Hold ? object->path : std::string();
    DropHandle(handle);
    if (deleteOnClose)
        RemoveNode(path);
    else if (!path.empty())
        Collect(path);
}

namespace {

// The process a process handle (or the pseudo handle of the current process) refers to, for the
// current process; nullptr when the current process holds no such handle.
Process* ProcessOfHandle(HANDLE handle) {
    if (handle == kCurrentProcess) return &Current();
    Object* object = FindHandle(handle);
    if (!object || object->kind != Kind::Process || !HeldBy(*object, Current().pid)) return nullptr;
    return FindProcess(object->pid);
}

// How long until a waitable handle is signalled: false when it will not be within any wait.
bool SignalDelay(HANDLE handle, DWORD* delay) {
    Process* process = nullptr;
    if (handle == kCurrentProcess) {
        process = &Current();
    } else {
        Object* object = FindHandle(handle);
        process = object ? FindProcess(object->pid) : nullptr;
    }
    if (!process || !process->running) {
        *delay = 0;
        return true;
    }
    if (process->endScheduled) {
        *delay = Until(process->endAt);
        return true;
    }
    return false;
}

bool Waitable(HANDLE handle) {
    if (handle == kCurrentProcess) return true;
    Object* object = FindHandle(handle);
    // Events are there to be told from process handles; nothing of ours waits on one.
    if (object && object->kind == Kind::Event) NotSimulated("a wait on an event");
    return object && (object->kind == Kind::Process || object->kind == Kind::Thread) && HeldBy(*object, Current().pid);
}

// The common part of the waits: WAIT_OBJECT_0 + index of the handle that ended it, WAIT_TIMEOUT,
// WAIT_FAILED, or WAIT_OBJECT_0 + count for input (when wakeOnInput).
DWORD Wait(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds, bool wakeOnInput) {
    for (DWORD i = 0; i < count; ++i) {
        if (!Waitable(handles[i])) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    }
    if (wakeOnInput && HasQueuedMessage()) return WAIT_OBJECT_0 + count;
    bool reachable = count > 0 && waitAll;
    DWORD best = 0;
    DWORD bestIndex = 0;
    for (DWORD i = 0; i < count; ++i) {
        DWORD delay = 0;
        bool due = SignalDelay(handles[i], &delay);
        if (waitAll) {
            reachable = reachable && due;
            best = std::max(best, delay);
        } else if (due && (!reachable || delay < best)) {
            reachable = true;
            best = delay;
            bestIndex = i;
        }
    }
    if (reachable && (milliseconds == INFINITE || best <= milliseconds)) {
        AdvanceBy(best);
        return WAIT_OBJECT_0 + (waitAll ? 0 : bestIndex);
    }
    if (milliseconds == INFINITE) {
        g_state.deadlocked = true;
        std::fprintf(stderr, "sim: process %d waits for ever on something that never comes\n", Current().pid);
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    AdvanceBy(milliseconds);
    return WAIT_TIMEOUT;
}

bool HasExtension(const std::string& path) {
    return NameOf(path).find('.') != std::string::npos;
}

// The program CreateProcessA would run for a command line without an application name: the
// quoted first token, or for an unquoted one the shortest blank-separated prefix that names a
// file, as the platform tries them; ".exe" is added to a name without an extension.
std::string ProgramOf(const std::string& commandLine) {
    std::vector<std::string> candidates;
    if (!commandLine.empty() && commandLine[0] == '"') {
        size_t close = commandLine.find('"', 1);
        candidates.push_back(commandLine.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    } else {
        for (size_t i = 0; i <= commandLine.size(); ++i)
            if (i == commandLine.size() || commandLine[i] == ' ' || commandLine[i] == '\t')
                if (i > 0) candidates.push_back(commandLine.substr(0, i));
    }
    for (std::string candidate : candidates) {
        if (!HasExtension(candidate)) candidate += ".exe";
        std::string full = Resolve(candidate);
        Node* node = FindNode(full);
        if (node && !node->folder) return full;
    }
    return candidates.empty() ? std::string() : Resolve(candidates.front());
}

// Why the program file cannot be started (0: it can).
DWORD StartBlocker(const std::string& full) {
    Node* node = FindNode(full);
    if (!node) return ERROR_FILE_NOT_FOUND;
    if (node->folder) return ERROR_ACCESS_DENIED;
    // The platform maps the file for execution, sharing reading and deletion.
    for (auto& [value, object] : Handles())
        if ((object.kind == Kind::File || object.kind == Kind::Hold) && Upper(object.path) == Upper(full) &&
            (!(object.share & FILE_SHARE_READ) || (object.access & GENERIC_WRITE)))
            return ERROR_SHARING_VIOLATION;
    return 0;
}

}  // namespace

void ResetProcesses() {
    g_state = ProcessState();
}

}  // namespace sim::detail

using namespace sim;
using namespace sim::detail;

LPWSTR WINAPI GetCommandLineW(void) {
    Scope s = Enter("GetCommandLineW", {});
    if (s.fail) return Injected<LPWSTR>(s);
    if (Current().wideLine.empty()) Current().wideLine = ToWide(Current().commandLine);
    return Done(s, Current().wideLine.data());
}

DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
    Scope s = Enter("GetModuleFileNameW", {Ptr(module), Ptr(buffer), Num(size)});
    if (s.fail) return Injected<DWORD>(s);
    if (module && module != ProgramModule()) return Failed(s, ERROR_MOD_NOT_FOUND, (DWORD)0);
    std::wstring path = ToWide(Current().modulePath);
    if (size == 0) return Failed(s, ERROR_INSUFFICIENT_BUFFER, (DWORD)0);
    size_t copied = path.size() < size ? path.size() : size - 1;
    std::wmemcpy(buffer, path.c_str(), copied);
    buffer[copied] = L'\0';
    if (path.size() >= size) return Failed(s, ERROR_INSUFFICIENT_BUFFER, size);
    return Done(s, (DWORD)path.size());
}

HANDLE WINAPI GetCurrentProcess(void) {
    Scope s = Enter("GetCurrentProcess", {});
    if (s.fail) return Injected<HANDLE>(s);
    return Done(s, kCurrentProcess);
}

DWORD WINAPI GetCurrentProcessId(void) {
    Scope s = Enter("GetCurrentProcessId", {});
    if (s.fail) return Injected<DWORD>(s);
    return Done(s, (DWORD)Current().pid);
}

DWORD WINAPI GetProcessId(HANDLE process) {
    Scope s = Enter("GetProcessId", {Ptr(process)});
    if (s.fail) return Injected<DWORD>(s);
    if (process == kCurrentProcess) return Done(s, (DWORD)Current().pid);
    Object* object = FindHandle(process);
    if (!object || object->kind != Kind::Process || !HeldBy(*object, Current().pid))
        return Failed(s, ERROR_INVALID_HANDLE, (DWORD)0);
    if (!(object->access & (PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION)))
        return Failed(s, ERROR_ACCESS_DENIED, (DWORD)0);
    return Done(s, (DWORD)object->pid);
}

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name) {
    Scope s = Enter("CreateEventA", {Ptr(security), Num(manualReset), Num(initialState), Str(name)});
    if (s.fail) return Injected<HANDLE>(s);
    if (name) {
        std::fprintf(stderr, "sim: named events are not simulated\n");
        std::abort();
    }
    Object event;
    event.kind = Kind::Event;
    event.owner = Current().pid;
    event.inheritable = security && security->bInheritHandle;
    return Done(s, AddHandle(event));
}

BOOL WINAPI DuplicateHandle(HANDLE sourceProcess,
                            HANDLE source,
                            HANDLE targetProcess,
                            LPHANDLE target,
                            DWORD access,
                            BOOL inherit,
                            DWORD options) {
    Scope s = Enter("DuplicateHandle", {Ptr(sourceProcess), Ptr(source), Ptr(targetProcess), Ptr(target), Num(access),
                                        Num(inherit), Num(options)});
    if (s.fail) return Injected<BOOL>(s);
    Process* from = ProcessOfHandle(sourceProcess);
    Process* to = ProcessOfHandle(targetProcess);
    if (!from || !to || !to->running) return Failed(s, ERROR_INVALID_HANDLE, FALSE);
    if (!target) return Failed(s, ERROR_INVALID_PARAMETER, FALSE);
    Object copy;
    bool pseudo = source == kCurrentProcess || source == kCurrentThread;
    if (pseudo) {
        // Pseudo handles mean the source process itself (or its thread).
        copy.kind = source == kCurrentProcess ? Kind::Process : Kind::Thread;
        copy.pid = from->pid;
        copy.access = source == kCurrentProcess ? PROCESS_ALL_ACCESS : THREAD_ALL_ACCESS;
    } else {
        // Duplicating a handle other than the pseudo handles is not simulated.
        return Failed(s, FindHandle(source) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE, FALSE);
    }
    if (!(options & DUPLICATE_SAME_ACCESS)) copy.access = access;
    copy.owner = to->pid;
    copy.inheritable = inherit != FALSE;
    if ((options & DUPLICATE_CLOSE_SOURCE) && !pseudo) ReleaseHandle(source, from->pid);
    *target = AddHandle(copy);
    return Done(s, TRUE);
}

namespace {
// What both forms of CreateProcess do, with their strings in UTF-8 (nullptr for NULL).
BOOL StartProcess(Scope& s,
                  const std::string* applicationName,
                  const std::string* commandLine,
                  LPSECURITY_ATTRIBUTES processAttributes,
                  LPSECURITY_ATTRIBUTES threadAttributes,
                  BOOL inheritHandles,
                  DWORD creationFlags,
                  LPVOID environment,
                  const std::string* currentDirectory,
                  const STARTUPINFOW* startupInfo,
                  LPPROCESS_INFORMATION processInformation) {
    Start start;
    start.parent = Current().pid;
    start.applicationNameIsNull = !applicationName;
    if (applicationName) start.applicationName = *applicationName;
    start.commandLineIsNull = !commandLine;
    if (commandLine) start.commandLine = *commandLine;
    start.processAttributesIsNull = !processAttributes;
    if (processAttributes) start.processAttributes = *processAttributes;
    start.threadAttributesIsNull = !threadAttributes;
    if (threadAttributes) start.threadAttributes = *threadAttributes;
    start.inheritHandles = inheritHandles;
    start.creationFlags = creationFlags;
    start.environmentIsNull = !environment;
    start.currentDirectoryIsNull = !currentDirectory;
    if (currentDirectory) start.currentDirectory = *currentDirectory;
    start.startupInfoIsNull = !startupInfo;
    if (startupInfo) start.startupInfo = *startupInfo;
    start.processInformationIsNull = !processInformation;
    std::shared_ptr<Start> kept = Attach(s.index, start);
    if (s.fail) {
        kept->result = (BOOL)s.result;
        return Injected<BOOL>(s);
    }
    auto fail = [&](DWORD error) { return Failed(s, error, FALSE); };
    if ((!applicationName && !commandLine) || !startupInfo || !processInformation) return fail(ERROR_INVALID_PARAMETER);
    std::string program = applicationName ? Resolve(*applicationName) : ProgramOf(*commandLine);
    if (DWORD blocker = StartBlocker(program)) return fail(blocker);
    std::string folder = Current().currentFolder;
    if (currentDirectory) {
        folder = Resolve(*currentDirectory);
        Node* node = FindNode(folder);
        if (!node || !node->folder) return fail(ERROR_DIRECTORY);
    }

    auto child = std::make_unique<Process>();
    child->pid = (int)Processes().size() + 1;
    child->parent = Current().pid;
    child->commandLine = commandLine ? *commandLine : *applicationName;
    child->modulePath = program;
    child->currentFolder = folder;
    child->suspended = (creationFlags & CREATE_SUSPENDED) != 0;
    int pid = child->pid;
    Processes().push_back(std::move(child));
    if (inheritHandles) {
        for (auto& [value, object] : Handles())
            if (object.inheritable && HeldBy(object, Current().pid)) object.alsoHeldBy.push_back(pid);
    }
    Object processHandle;
    processHandle.kind = Kind::Process;
    processHandle.owner = Current().pid;
    processHandle.pid = pid;
    processHandle.access = PROCESS_ALL_ACCESS;
    processHandle.inheritable = processAttributes && processAttributes->bInheritHandle;
    Object threadHandle = processHandle;
    threadHandle.kind = Kind::Thread;
    threadHandle.access = THREAD_ALL_ACCESS;
    threadHandle.inheritable = threadAttributes && threadAttributes->bInheritHandle;
    processInformation->hProcess = AddHandle(processHandle);
    processInformation->hThread = AddHandle(threadHandle);
    processInformation->dwProcessId = (DWORD)pid;
    processInformation->dwThreadId = (DWORD)(1000 + pid);
    kept->result = TRUE;
    kept->child = pid;
    return Done(s, TRUE);
}

// A string argument in UTF-8, kept for as long as the call runs; nullptr for NULL.
struct Text {
    std::string utf8;
    const std::string* Or(bool null) const { return null ? nullptr : &utf8; }
};
}  // namespace

BOOL WINAPI CreateProcessA(LPCSTR applicationName,
                           LPSTR commandLine,
                           LPSECURITY_ATTRIBUTES processAttributes,
                           LPSECURITY_ATTRIBUTES threadAttributes,
                           BOOL inheritHandles,
                           DWORD creationFlags,
                           LPVOID environment,
                           LPCSTR currentDirectory,
                           LPSTARTUPINFOA startupInfo,
                           LPPROCESS_INFORMATION processInformation) {
    Scope s = Enter("CreateProcessA", {Str(applicationName), Str(commandLine), Ptr(processAttributes),
                                       Ptr(threadAttributes), Num(inheritHandles), Num(creationFlags), Ptr(environment),
                                       Str(currentDirectory), Ptr(startupInfo), Ptr(processInformation)});
    Text application{FromAnsi(applicationName)}, line{FromAnsi(commandLine)}, folder{FromAnsi(currentDirectory)};
    static_assert(sizeof(STARTUPINFOA) == sizeof(STARTUPINFOW), "the two records share their layout");
    STARTUPINFOW startup{};
    if (startupInfo) std::memcpy(&startup, startupInfo, sizeof startup);
    return StartProcess(s, application.Or(!applicationName), line.Or(!commandLine), processAttributes, threadAttributes,
                        inheritHandles, creationFlags, environment, folder.Or(!currentDirectory),
                        startupInfo ? &startup : nullptr, processInformation);
}

BOOL WINAPI CreateProcessW(LPCWSTR applicationName,
                           LPWSTR commandLine,
                           LPSECURITY_ATTRIBUTES processAttributes,
                           LPSECURITY_ATTRIBUTES threadAttributes,
                           BOOL inheritHandles,
                           DWORD creationFlags,
                           LPVOID environment,
                           LPCWSTR currentDirectory,
                           LPSTARTUPINFOW startupInfo,
                           LPPROCESS_INFORMATION processInformation) {
    Text application{FromWide(applicationName)}, line{FromWide(commandLine)}, folder{FromWide(currentDirectory)};
    Scope s = Enter("CreateProcessW", {applicationName ? application.utf8 : "NULL", commandLine ? line.utf8 : "NULL",
                                       Ptr(processAttributes), Ptr(threadAttributes), Num(inheritHandles),
                                       Num(creationFlags), Ptr(environment), currentDirectory ? folder.utf8 : "NULL",
                                       Ptr(startupInfo), Ptr(processInformation)});
    return StartProcess(s, application.Or(!applicationName), line.Or(!commandLine), processAttributes, threadAttributes,
                        inheritHandles, creationFlags, environment, folder.Or(!currentDirectory), startupInfo,
                        processInformation);
}

namespace {
// The process of a handle of kind the current process holds with the access, or nullptr with the
// error for the caller.
Process* ProcessOfHandleWith(HANDLE handle, Kind kind, DWORD access, DWORD* error) {
    Object* object = FindHandle(handle);
    *error = ERROR_INVALID_HANDLE;
    if (!object || object->kind != kind || !HeldBy(*object, Current().pid)) return nullptr;
    *error = ERROR_ACCESS_DENIED;
    return (object->access & access) ? FindProcess(object->pid) : nullptr;
}
}  // namespace

DWORD WINAPI ResumeThread(HANDLE thread) {
    Scope s = Enter("ResumeThread", {Ptr(thread)});
    if (s.fail) return Injected<DWORD>(s);
    DWORD error = 0;
    Process* process = ProcessOfHandleWith(thread, Kind::Thread, THREAD_SUSPEND_RESUME, &error);
    if (!process) return Failed(s, error, (DWORD)-1);
    DWORD previous = process->suspended ? 1 : 0;
    process->suspended = false;
    return Done(s, previous);
}

BOOL WINAPI TerminateProcess(HANDLE process, UINT exitCode) {
    Scope s = Enter("TerminateProcess", {Ptr(process), Num(exitCode)});
    if (s.fail) return Injected<BOOL>(s);
    DWORD error = 0;
    Process* target = ProcessOfHandleWith(process, Kind::Process, PROCESS_TERMINATE, &error);
    if (!target) return Failed(s, error, FALSE);
    // Windows refuses access to a process that has ended; Wine 8 terminates it again without complaint.
    if (!target->running) return Failed(s, ERROR_ACCESS_DENIED, FALSE);
    // The end is asynchronous: the call starts it and returns, and the process has ended once a
    // wait on it is satisfied.
    if (g_state.terminateDelay == 0) {
        EndNow(*target, exitCode);
    } else if (!target->endScheduled || Until(target->endAt) > g_state.terminateDelay) {
        target->endScheduled = true;
        target->endAt = Clock() + g_state.terminateDelay;
        target->scheduledExitCode = exitCode;
    }
    return Done(s, TRUE);
}

BOOL WINAPI sim::detail::SimQueryFullProcessImageNameW(HANDLE process, DWORD flags, LPWSTR name, LPDWORD size) {
    Scope s = Enter("QueryFullProcessImageNameW", {Ptr(process), Num(flags), Ptr(name), Ptr(size)});
    if (s.fail) return Injected<BOOL>(s);
    // Only the Win32 form of the path is simulated (flags 0); the native form is not.
    if (flags != 0 || !name || !size) return Failed(s, ERROR_INVALID_PARAMETER, FALSE);
    DWORD error = 0;
    Process* target = process == kCurrentProcess
                          ? &Current()
                          : ProcessOfHandleWith(process, Kind::Process,
                                                PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION, &error);
    if (!target) return Failed(s, error, FALSE);
    std::wstring path = ToWide(target->modulePath);
    if (*size <= path.size()) return Failed(s, ERROR_INSUFFICIENT_BUFFER, FALSE);
    std::wmemcpy(name, path.c_str(), path.size() + 1);
    *size = (DWORD)path.size();
    return Done(s, TRUE);
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    Scope s = Enter("WaitForSingleObject", {Ptr(handle), Num(milliseconds)});
    if (s.fail) return Injected<DWORD>(s);
    return Done(s, Wait(1, &handle, false, milliseconds, false));
}

DWORD WINAPI WaitForInputIdle(HANDLE process, DWORD milliseconds) {
    Scope s = Enter("WaitForInputIdle", {Ptr(process), Num(milliseconds)});
    if (s.fail) return Injected<DWORD>(s);
    Object* object = FindHandle(process);
    if (!object || object->kind != Kind::Process || !HeldBy(*object, Current().pid))
        return Failed(s, ERROR_INVALID_HANDLE, WAIT_FAILED);
    // A process that has ended fails the wait at once, as Wine was measured to do; Windows
    // documents nothing for it.
    Process* target = FindProcess(object->pid);
    if (!target || !target->running) return Done(s, WAIT_FAILED);
    if (g_state.idleResult == WAIT_TIMEOUT) {
        if (milliseconds == INFINITE) {
            g_state.deadlocked = true;
            return Done(s, WAIT_FAILED);
        }
        AdvanceBy(milliseconds);
    }
    return Done(s, g_state.idleResult);
}

DWORD WINAPI
MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask) {
    std::vector<std::string> args = {Num(count), Ptr(handles)};
    for (DWORD i = 0; handles && i < count; ++i) args.push_back(Ptr(handles[i]));
    args.push_back(Num(waitAll));
    args.push_back(Num(milliseconds));
    args.push_back(Num(wakeMask));
    Scope s = Enter("MsgWaitForMultipleObjects", args);
    if (s.fail) return Injected<DWORD>(s);
    if (count > 0 && !handles) return Failed(s, ERROR_INVALID_PARAMETER, WAIT_FAILED);
    return Done(s, Wait(count, handles, waitAll != FALSE, milliseconds, wakeMask != 0));
}

DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    Scope s = Enter("GetCurrentDirectoryA", {Num(size), Ptr(buffer)});
    if (s.fail) return Injected<DWORD>(s);
    // A drive's root keeps its backslash, any other folder is given without one.
    std::string folder = Current().currentFolder;
    if (folder.size() == 2) folder += '\\';
    if (size <= folder.size()) return Done(s, (DWORD)(folder.size() + 1));
    std::snprintf(buffer, size, "%s", folder.c_str());
    return Done(s, (DWORD)folder.size());
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR path) {
    Scope s = Enter("SetCurrentDirectoryA", {Str(path)});
    if (s.fail) return Injected<BOOL>(s);
    std::string full = Resolve(Str(path));
    Node* node = FindNode(full);
    if (!node) return Failed(s, FindNode(ParentOf(full)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND, FALSE);
    if (!node->folder) return Failed(s, ERROR_DIRECTORY, FALSE);
    Current().currentFolder = full;
    return Done(s, TRUE);
}

void WINAPI Sleep(DWORD milliseconds) {
    Scope s = Enter("Sleep", {Num(milliseconds)});
    if (s.fail) return;
    if (milliseconds == INFINITE) NotSimulated("Sleep(INFINITE)");
    AdvanceBy(milliseconds);
    Leave(s, 0);
}

DWORD WINAPI GetTickCount(void) {
    Scope s = Enter("GetTickCount", {});
    if (s.fail) return Injected<DWORD>(s);
    return Done(s, Clock());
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
