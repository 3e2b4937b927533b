// Simulated Windows: known folders and the shell's tree delete.
#include "platform/sim/areas/shell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <set>

namespace sim::detail {

namespace {
ShellState g_shell;

// One tree delete in progress: the folders being emptied (reached again through a link, they are
// left to the level that empties them) and what is left of a cancel's allowance.
struct Deletion {
    std::set<std::string> emptying;
    int allowance = -1;
    bool aborted = false;
};

// The longest double-NUL list we accept before calling it unterminated.
const size_t kMaxListChars = 32768;
// The shell's pre-Win32 code for a source that is not there at all.
const int kInvalidFiles = 0x7C;

std::vector<std::string> ParseList(LPCSTR list) {
    std::vector<std::string> entries;
    if (!list) return entries;
    size_t at = 0;
    while (list[at] != '\0') {
        size_t len = strnlen(list + at, kMaxListChars - at);
        if (at + len >= kMaxListChars) {
            std::fprintf(stderr, "sim: SHFileOperationA source list is not double-NUL terminated\n");
            std::abort();
        }
        entries.emplace_back(list + at, len);
        at += len + 1;
    }
    return entries;
}

std::vector<std::string> ParseList(LPCWSTR list) {
    std::vector<std::string> entries;
    if (!list) return entries;
    size_t at = 0;
    while (list[at] != '\0') {
        size_t len = 0;
        while (at + len < kMaxListChars && list[at + len] != '\0') ++len;
        if (at + len >= kMaxListChars) {
            std::fprintf(stderr, "sim: SHFileOperationW source list is not double-NUL terminated\n");
            std::abort();
        }
        entries.push_back(FromWide(std::wstring(list + at, len).c_str()));
        at += len + 1;
    }
    return entries;
}

// Removes one entry unless the cancel's allowance is used up.
bool Spend(Deletion& deletion, const std::string& full) {
    if (deletion.allowance == 0) {
        deletion.aborted = true;
        return false;
    }
    if (deletion.allowance > 0) --deletion.allowance;
    RemoveNode(full);
    return true;
}

// What the shell's delete meets at a name Win32 rewrites, as Wine was measured to (Windows documents
// nothing for these names): it names the entry by its plain path, so a trailing dot or blank names
// another entry, which is not there (ERROR_FILE_NOT_FOUND), and a device's name the device (what
// DeleteFile answers there). Names outside the code page are no trouble to it.
DWORD RewrittenNameError(const Node& node) {
    if (!IsRewrittenName(NameOf(node.path))) return 0;
    std::string device = DeviceOf(ApiPath(node.path));
    if (node.folder || device.empty()) return ERROR_FILE_NOT_FOUND;
    return device == "CON" ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER;
}

// Deletes children first, in sorted order, and stops at the first entry that cannot go, as the
// shell does; returns the failure code or 0 (also when cancelled: see deletion.aborted). Read-only
// files go too. An entry that only stays pending (or a folder kept by one) does not stop it: the
// rest goes, and its folder stays. A folder link is gone through: what it points to is emptied,
// then the link goes; under Wine's rules the target folder goes too and the link stays, unseen.
DWORD DeleteEntry(Deletion& deletion, std::string full) {  // a copy: the node that holds the path goes
    Node* node = FindNode(full);
    if (!node) return 0;  // already deleted on another way to it
    if (node->folder) {
        std::string contents = ContentsOf(full);
        if (!deletion.emptying.insert(Upper(contents)).second) return 0;
        std::vector<std::string> children;
        for (Node* child : ChildrenOf(contents)) children.push_back(child->path);
        for (const std::string& child : children) {
            Node* entry = FindNode(child);
            if (DWORD refused = entry ? RewrittenNameError(*entry) : 0) return refused;
            DWORD code = DeleteEntry(deletion, child);
            if (deletion.aborted) return code;
            if (code && code != ERROR_DIR_NOT_EMPTY) return code;
        }
        deletion.emptying.erase(Upper(contents));
        if (node->link && Files().wineLinks) {
            Node* target = FindNode(contents);
            if (target && ChildrenOf(contents).empty() && !DeleteBlocker(contents)) Spend(deletion, contents);
            return ERROR_DIR_NOT_EMPTY;
        }
        if (!node->link && !ChildrenOf(full).empty()) return ERROR_DIR_NOT_EMPTY;
    } else if (node->link && Files().wineLinks) {
        // An unmarked file link: the file it points to goes, the link stays and keeps its folder.
        Node* target = Reached(node);
        if (!target || target->folder) return 0;
        std::string victim = target->path;
        if (DWORD blocker = DeleteBlocker(victim)) return blocker;
        Spend(deletion, victim);
        return 0;
    }
    DWORD blocker = DeleteBlocker(full);
    if (blocker) return blocker;
    if (!Spend(deletion, full)) return 0;
    // An entry that stays pending keeps its folder.
    if (FindNode(full)) return ERROR_DIR_NOT_EMPTY;
    return 0;
}
}  // namespace

ShellState& Shell() {
    return g_shell;
}

void ResetShell() {
    g_shell = ShellState();
    g_shell.known[CSIDL_COMMON_PROGRAMS] = {kStandardProgramsFolder};
    g_shell.known[CSIDL_PROGRAM_FILES] = {kStandardProgramFilesFolder};
    g_shell.known[CSIDL_COMMON_DESKTOPDIRECTORY] = {kStandardDesktopFolder};
}

}  // namespace sim::detail

using namespace sim::detail;

BOOL WINAPI SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create) {
    Scope s = Enter("SHGetSpecialFolderPathW", {Ptr(owner), Ptr(path), Num(csidl), Num(create)});
    if (s.fail) return Injected<BOOL>(s);
    auto it = Shell().known.find(csidl);
    if (it == Shell().known.end() || it->second.fails) return Failed(s, ERROR_FILE_NOT_FOUND, FALSE);
    std::wstring wide = ToWide(it->second.path).substr(0, MAX_PATH - 1);
    std::wmemcpy(path, wide.c_str(), wide.size() + 1);
    return Done(s, TRUE);
}

namespace sim::detail {
namespace {
// What both forms of the shell's file operation do with a request (entries in UTF-8); the
// result, and *aborted set when the user cancelled.
int ShellOperation(Scope& s, sim::ShellRequest request, BOOL* aborted) {
    std::shared_ptr<sim::ShellRequest> kept = Attach(s.index, request);
    if (s.fail) return Injected<int>(s);
    if (request.func != FO_DELETE) {
        std::fprintf(stderr, "sim: only FO_DELETE is simulated\n");
        std::abort();
    }
    Deletion deletion;
    deletion.allowance = Shell().abortAfter;
    Shell().abortAfter = -1;
    int result = 0;
    for (const std::string& entry : request.from) {
        std::string full = ApiPath(entry);
        if (!FindNode(full)) {
            // The shell's own code for a path whose folder is missing too (DE_INVALIDFILES).
            result = FindNode(ParentOf(full)) ? ERROR_FILE_NOT_FOUND : kInvalidFiles;
            break;
        }
        result = (int)DeleteEntry(deletion, full);
        if (result || deletion.aborted) break;
    }
    // A user's Cancel in the progress window, as documented: ERROR_CANCELLED, the abort told in the
    // request (a success code may come with it too; Wine 8 shows no progress window to cancel).
    if (deletion.aborted) {
        *aborted = TRUE;
        result = ERROR_CANCELLED;
    }
    kept->anyAbortedReturned = *aborted;
    if (Shell().setsLastError) SetLastError(Shell().lastErrorAfter);
    return Done(s, result);
}

std::string Joined(const std::vector<std::string>& entries) {
    std::string from;
    for (const std::string& entry : entries) from += (from.empty() ? "" : "|") + entry;
    return from;
}
}  // namespace
}  // namespace sim::detail

int WINAPI SHFileOperationA(LPSHFILEOPSTRUCTA op) {
    sim::ShellRequest request;
    request.hwnd = op->hwnd;
    request.func = op->wFunc;
    for (const std::string& entry : ParseList(op->pFrom)) request.from.push_back(FromAnsi(entry.c_str()));
    request.toIsNull = op->pTo == nullptr;
    request.flags = op->fFlags;
    request.anyAborted = op->fAnyOperationsAborted;
    request.mappingsIsNull = op->hNameMappings == nullptr;
    request.titleIsNull = op->lpszProgressTitle == nullptr;
    request.title = op->lpszProgressTitle ? op->lpszProgressTitle : "";
    Scope s = Enter("SHFileOperationA", {Ptr(op->hwnd), Num(op->wFunc), Joined(request.from), Str(op->pTo),
                                         Num(op->fFlags), Str(op->lpszProgressTitle)});
    return ShellOperation(s, request, &op->fAnyOperationsAborted);
}

int WINAPI SHFileOperationW(LPSHFILEOPSTRUCTW op) {
    sim::ShellRequest request;
    request.hwnd = op->hwnd;
    request.func = op->wFunc;
    request.from = ParseList(op->pFrom);
    request.toIsNull = op->pTo == nullptr;
    request.flags = op->fFlags;
    request.anyAborted = op->fAnyOperationsAborted;
    request.mappingsIsNull = op->hNameMappings == nullptr;
    request.titleIsNull = op->lpszProgressTitle == nullptr;
    request.title = FromWide(op->lpszProgressTitle);
    Scope s = Enter("SHFileOperationW",
                    {Ptr(op->hwnd), Num(op->wFunc), Joined(request.from), op->pTo ? FromWide(op->pTo) : "NULL",
                     Num(op->fFlags), op->lpszProgressTitle ? request.title : "NULL"});
    return ShellOperation(s, request, &op->fAnyOperationsAborted);
}
