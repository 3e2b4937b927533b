// Simulated Windows: known folders and the shell's tree delete.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sim/sim_state.h"

namespace sim {
namespace detail {

namespace {
// A failing folder keeps its entry, so failure is a state of its own and does not depend on the
// path.
struct KnownFolder {
    std::string path;
    bool fails = false;
};
std::map<int, KnownFolder> g_known;
std::vector<ShellRequest> g_requests;
// Whether a value was set at all is kept apart from the value, since 0 is also a last error a test
// may ask for.
bool g_setsLastError = false;
DWORD g_lastErrorAfter = 0;

// The longest double-NUL list we accept before calling it unterminated.
const size_t kMaxListChars = 32768;

// Splits a list such as "a\0b\0\0" into "a" and "b". A null pointer or a list that starts with NUL
// gives no entries.
std::vector<std::string> ParseList(LPCSTR list) {
    std::vector<std::string> entries;
    if (!list) return entries;
    size_t at = 0;
    while (list[at] != '\0') {
        // The limit covers the whole list, not one entry, so the room left shrinks as the scan
        // advances.
        size_t len = strnlen(list + at, kMaxListChars - at);
        if (at + len >= kMaxListChars) {
            std::fprintf(stderr, "sim: SHFileOperationA source list is not double-NUL terminated\n");
            std::abort();
        }
        entries.emplace_back(list + at, len);
        // Steps over the entry and its NUL. If another NUL follows, the loop condition ends the
        // list there.
        at += len + 1;
    }
    return entries;
}

// Deletes children first, in sorted order, and stops at the first entry that cannot go, as the
// shell does; returns the failure code or 0.
DWORD DeleteEntry(std::string full) {  // a copy: the node that holds the path goes
    Node* node = FindNode(full);
    if (node && node->folder) {
        // Each child's path is copied into the recursive call before its node goes, and erasing
        // one map node leaves the pointers to its siblings valid.
        for (Node* child : ChildrenOf(full)) {
            DWORD code = DeleteEntry(child->path);
            if (code) return code;
        }
    }
    // The folder itself is judged only after its children are gone. When it is blocked, the
    // children already deleted stay deleted.
    DWORD blocker = DeleteBlocker(full);
    if (blocker) return blocker;
    RemoveNode(full);
    // An entry that stays pending keeps its folder.
    if (FindNode(full)) return 0x91;
    return 0;
}
}  // namespace

void ResetShell() {
    g_known.clear();
    g_known[CSIDL_COMMON_PROGRAMS] = {kProgramsFolder};
    g_known[CSIDL_PROGRAM_FILES] = {kProgramFilesFolder};
    g_known[CSIDL_COMMON_DESKTOPDIRECTORY] = {kDesktopFolder};
    g_requests.clear();
    // The value in g_lastErrorAfter may stay, because it is read only while this flag is set.
    g_setsLastError = false;
}

}  // namespace detail

using namespace detail;

// Also lifts an earlier FailKnownFolder for the same folder, because the whole entry is replaced.
void SetKnownFolder(int csidl, const std::string& path) {
    g_known[csidl] = {path, false};
}
// Creates an entry with an empty path when the folder was not known. The path is not read while
// the failure flag is set.
void FailKnownFolder(int csidl) {
    g_known[csidl].fails = true;
}
void SetShellDeleteLastError(DWORD value) {
    g_setsLastError = true;
    g_lastErrorAfter = value;
}
const std::vector<ShellRequest>& ShellRequests() {
    return g_requests;
}

}  // namespace sim

using namespace sim::detail;

BOOL WINAPI SHGetSpecialFolderPathA(HWND owner, LPSTR path, int csidl, BOOL create) {
    Scope s = Enter("SHGetSpecialFolderPathA", {Ptr(owner), Ptr(path), Num(csidl), Num(create)});
    if (s.fail) return Injected<BOOL>(s);
    auto it = g_known.find(csidl);
    if (it == g_known.end() || it->second.fails) return Failed(s, ERROR_FILE_NOT_FOUND, FALSE);
    // The caller's buffer must hold MAX_PATH characters. A longer path is cut to MAX_PATH - 1 and
    // still terminated.
    std::snprintf(path, MAX_PATH, "%s", it->second.path.c_str());
    return Done(s, TRUE);
}

int WINAPI SHFileOperationA(LPSHFILEOPSTRUCTA op) {
    // The request is stored before Enter runs, so a call that is replaced by an injected fault
    // still shows up in ShellRequests().
    sim::ShellRequest request;
    request.hwnd = op->hwnd;
    request.func = op->wFunc;
    request.from = ParseList(op->pFrom);
    request.toIsNull = op->pTo == nullptr;
    request.flags = op->fFlags;
    request.anyAborted = op->fAnyOperationsAborted;
    request.mappingsIsNull = op->hNameMappings == nullptr;
    request.titleIsNull = op->lpszProgressTitle == nullptr;
    // The text is copied because the caller's pointer need not outlive the call. The flag above
    // tells a null title from an empty one.
    request.title = op->lpszProgressTitle ? op->lpszProgressTitle : "";
    g_requests.push_back(request);

    std::string from;
    // The call log shows the list as one argument, such as "C:\a|C:\b". The bar is a character no
    // path may hold.
    for (const std::string& entry : request.from) from += (from.empty() ? "" : "|") + entry;
    Scope s = Enter("SHFileOperationA",
                    {Ptr(op->hwnd), Num(op->wFunc), from, Str(op->pTo), Num(op->fFlags), Str(op->lpszProgressTitle)});
    if (s.fail) return Injected<int>(s);
    if (op->wFunc != FO_DELETE) {
        std::fprintf(stderr, "sim: only FO_DELETE is simulated\n");
        std::abort();
    }
    int result = 0;
    // Entries go in list order and the first failure ends the operation, without restoring earlier
    // ones. An empty list leaves the result at 0.
    for (const std::string& entry : request.from) {
        std::string full = Resolve(entry);
        if (!FindNode(full)) {
            // A missing entry gets a different code depending on whether its parent folder exists.
            result = FindNode(ParentOf(full)) ? ERROR_FILE_NOT_FOUND : 0x7C;
            break;
        }
        result = (int)DeleteEntry(full);
        if (result) break;
    }
    // Set after the deletions, so that nothing done in the loop can replace the value the test
    // asked for.
    if (g_setsLastError) SetLastError(g_lastErrorAfter);
    return Done(s, result);
}
