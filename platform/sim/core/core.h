// The core of the simulated machine, under every area: the call log and its vocabulary, injected
// faults, the virtual clock, the processes with their last-error values, and the handle table.
// It knows none of the areas. Not for tests.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/sim/win_text.h"
#include "platform/sim/win_types.h"

namespace sim {

// One platform call as the product made it: arguments rendered as text in parameter order
// (strings as they are, "NULL" for null pointers, numbers in decimal).
struct Call {
    std::string op;
    std::vector<std::string> args;
    long long result = 0;
    DWORD lastError = 0;  // the caller's last-error value when the call returned
    int pid = 0;
    DWORD tick = 0;  // the virtual clock when the call was made
    // What text cannot show of a call, kept with it: the record its area made of what it was
    // passed (a shell request, a start, a box). The tests read them through the areas' views.
    std::shared_ptr<void> details;
};

}  // namespace sim

namespace sim::detail {

std::string Upper(const std::string& s);
std::string Str(LPCSTR s);
std::string Num(long long n);
std::string Ptr(const void* p);

// Stops the test run with a message: the simulation was asked for something it does not model.
[[noreturn]] void NotSimulated(const std::string& what);

// ---- Text. Names are held as UTF-8 inside the machine; the narrow calls see them in the ANSI
// code page (1252), the wide calls as UTF-16.
std::string FromAnsi(LPCSTR text);  // what a narrow argument names ("" for NULL)
// The narrow form: a letter the code page lacks is best-fitted where Windows has a fit for it
// ('ō' as 'o'), else '?'. *exact, when given, tells whether every letter had a byte of its own.
std::string ToAnsi(const std::string& utf8, bool* exact = nullptr);
std::string FromWide(LPCWSTR text);  // "" for NULL; an unpaired surrogate becomes U+FFFD
std::wstring ToWide(const std::string& utf8);

// ---- The call log, its vocabulary and fault injection.
// Whether op names an operation of the log: a simulated call, or "ProcessEnd".
bool IsOperation(const std::string& op);
// Aborts with the name when op is no operation, so that a misspelt name is never "called 0 times".
void RequireOperation(const std::string& op);
std::vector<Call>& Log();
int LoggedCount(const std::string& op);
void ClearLog();
void AddFault(const std::string& op, int nth, long long result, DWORD lastError);
// Runs body just before the nth call of op is carried out (after it is logged); nth 0: every call.
void AddHook(const std::string& op, int nth, std::function<void()> body);
// Keeps a record with the call logged at index and gives it back for filling in (it outlives a
// cleared log).
template <class T>
std::shared_ptr<T> Attach(size_t index, T record) {
    auto kept = std::make_shared<T>(std::move(record));
    Log()[index].details = kept;
    return kept;
}
// The records kept with the calls of op, in call order.
template <class T>
std::vector<T> DetailsOf(const char* op) {
    std::vector<T> out;
    for (const Call& call : Log())
        if (call.op == op && call.details) out.push_back(*static_cast<const T*>(call.details.get()));
    return out;
}

struct Scope {
    size_t index = 0;
    bool fail = false;
    long long result = 0;
};
// Logs the call and tells whether an injected fault replaces it; on a fault the caller's
// last-error value is already set.
Scope Enter(const char* op, std::vector<std::string> args);
void Leave(const Scope& scope, long long result);
template <class T>
T Done(const Scope& scope, T value) {
    if constexpr (std::is_pointer_v<T>)
        Leave(scope, (long long)(intptr_t)value);
    else
        Leave(scope, (long long)value);
    return value;
}
// The call fails: its last-error value is set and its result logged.
template <class T>
T Failed(const Scope& scope, DWORD lastError, T value) {
    SetLastError(lastError);
    return Done(scope, value);
}
template <class T>
T Injected(const Scope& scope) {
    if constexpr (std::is_pointer_v<T>)
        return Done(scope, (T)(intptr_t)scope.result);
    else
        return Done(scope, (T)scope.result);
}

// ---- The virtual clock, in milliseconds; it moves only when the process area lets time pass.
DWORD& Clock();

// ---- Processes. Pid 1 is the process the test runs as; others are started copies.
struct Process {
    int pid = 0;
    std::string commandLine;  // UTF-8, as it was started with
    std::wstring wideLine;    // what GetCommandLineW gives, made on its first call
    std::string modulePath;   // UTF-8, as every name the machine holds
    std::string currentFolder;
    DWORD lastError = 0;
    bool running = true;
    bool suspended = false;  // started CREATE_SUSPENDED and not resumed: it cannot be run yet
    DWORD exitCode = 0;
    int parent = 0;
    DWORD endTick = 0;
    bool endScheduled = false;  // ends when the clock reaches endAt
    DWORD endAt = 0;
    DWORD scheduledExitCode = 0;
};
Process& Current();
void SetCurrent(Process* process);
std::vector<std::unique_ptr<Process>>& Processes();
Process* FindProcess(int pid);

// ---- Handles.
enum class Kind { Search, File, Key, Process, Thread, Hold, Event };
struct Object {
    Kind kind = Kind::File;
    int owner = 0;  // pid; 0 for a hold by a process outside the simulation
    bool inheritable = false;
    // Search
    std::vector<std::string> names;
    size_t next = 0;
    // File and Hold
    std::string path;  // the name it was opened by (renames carry it along)
    // Under Wine's rename rule, where the file was when a folder above it was renamed away: its
    // final path still gives that place. Empty otherwise.
    std::string namedAt;
    unsigned fileId = 0;  // the file's identity, the same through every hard link to it
    size_t position = 0;  // where the next read or write starts
    DWORD access = 0;
    DWORD share = 0;
    bool deleteOnClose = false;
    bool openedDeleteOnClose = false;  // FILE_FLAG_DELETE_ON_CLOSE: no disposition takes that back
    // Key
    HKEY root = nullptr;
    std::string keyPath;
    // Process and Thread
    int pid = 0;
    // Processes that inherited this handle: they hold the same value on the same object.
    std::vector<int> alsoHeldBy;
};
HANDLE AddHandle(const Object& object);
Object* FindHandle(HANDLE handle);
void DropHandle(HANDLE handle);
std::map<uintptr_t, Object>& Handles();
bool HeldBy(const Object& object, int pid);

// The start of the clock, as GetTickCount reports it after a reset.
const DWORD kFirstTick = 1000000;

// An empty log, no faults, no handles, the clock at its start and one process with these.
void ResetCore(const std::string& commandLine, const std::string& modulePath, const std::string& currentFolder);

}  // namespace sim::detail
