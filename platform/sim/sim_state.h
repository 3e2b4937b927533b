// The simulated machine's state, shared by the files that implement its areas. Not for tests.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <string>
#include <vector>

#include "platform/sim/sim.h"

namespace sim::detail {

std::string Upper(const std::string& s);
std::string Str(LPCSTR s);
std::string Num(long long n);
std::string Ptr(const void* p);

// ---- Call log and fault injection.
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

// ---- Processes. Pid 1 is the process the test runs as; others are started copies.
struct Process {
    int pid = 0;
    std::string commandLine;
    std::string modulePath;
    std::string currentFolder;
    DWORD lastError = 0;
    bool running = true;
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

// ---- Files and folders.
struct Node {
    std::string path;  // as first written
    bool folder = false;
    std::string content;
    bool deletePending = false;                 // goes when its last holder lets go
    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;  // the settable ones; folders report only read-only, hidden, system
    bool link = false;                          // a link entry: a folder link when folder is set
    std::string target;                         // what a link points to, a full path; it need not exist
};
std::map<std::string, Node>& Nodes();  // keyed by Upper(path)
// A full path from what the caller passed: "\x" is on the current drive, "x" in the current folder.
// Folder links on the way are followed (C:\a\link\x is the link's target\x); the last part is
// not, so that the path can name a link itself.
std::string Resolve(const std::string& path);
// What a folder's entries are listed from: a folder link's target, any other folder itself.
std::string ContentsOf(const std::string& fullPath);
// The attributes GetFileAttributesA and the searches report for an entry.
DWORD AttributesOf(const Node& node);
// The entry a file operation reaches: under Wine's link rules a file link is not marked and
// operations on it reach the file it points to (nullptr when that is missing).
Node* Reached(Node* node);
LinkRules CurrentLinkRules();
// A path with a character no name may hold ('*', '?', '<', '>', '|', '"', a ':' past the drive).
bool IsInvalidName(const std::string& path);
std::string ParentOf(const std::string& path);
std::string NameOf(const std::string& path);
Node* FindNode(const std::string& fullPath);
std::vector<Node*> ChildrenOf(const std::string& fullPath);  // sorted case-insensitively
// Why the entry cannot be deleted now (0: it can), judged from open handles and running processes.
DWORD DeleteBlocker(const std::string& fullPath);
// Removes the entry, or marks it to go when its last holder lets go.
void RemoveNode(const std::string& fullPath);
// Removes an entry marked for deletion once no handle refers to it any more.
void Collect(const std::string& fullPath);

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
    std::string path;
    DWORD access = 0;
    DWORD share = 0;
    bool deleteOnClose = false;
    // Key
    HKEY root = nullptr;
    std::string keyPath;
    // Process and Thread
    int pid = 0;
    // Event
    bool signalled = false;
    bool manualReset = false;
    // Processes that inherited this handle: they hold the same value on the same object.
    std::vector<int> alsoHeldBy;
};
HANDLE AddHandle(const Object& object);
Object* FindHandle(HANDLE handle);
void DropHandle(HANDLE handle);
std::map<uintptr_t, Object>& Handles();
bool HeldBy(const Object& object, int pid);
// Closes the handle for that process: the object goes when no other process holds it any more.
void ReleaseHandle(HANDLE handle, int pid);

// Reset hooks, so that each area can clear its own state.
void ResetFiles();
void ResetShell();
void ResetRegistry();
void ResetUser();
void ResetProcesses();

// Whether the current process has a message to retrieve (posted, input, quit or paint), for
// waits that end on input.
bool HasQueuedMessage();

}  // namespace sim::detail
