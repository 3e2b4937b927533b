// The deletion of a product folder: first what the shell cannot name, by its exact path; then the
// rest in one request of the shell's delete, with its progress window, so that the user sees one
// per folder and may cancel it. A cancel, like any failure, ends the removal there.
#include <string.h>
#include <wchar.h>

#include "removal/tree.h"

// Judged by the folder itself, not by the shell's result or last-error value: the shell's
// last-error value differs between platforms (Wine leaves 0), and "already gone" is what we wanted.
static bool FolderStillThere(const WCHAR* path) {
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES || !IsNotFound(GetLastError());
}

// The shell's list: plain paths (it does not take "\\?\" ones), each with its terminator, the
// list closed by one more. Adds the plain form of path (length characters, "\\?\" form) to the
// list, of which used characters are taken; false when it does not fit beside the closing one.
static bool AddToShellList(WCHAR* list, size_t* used, const WCHAR* path, size_t length) {
    size_t plain = length - kLongPrefixChars;
    if (*used + plain + 2 > kLongPathChars) return false;
    memcpy(list + *used, path + kLongPrefixChars, plain * sizeof(WCHAR));
    list[*used + plain] = '\0';
    *used += plain + 1;
    return true;
}

// The shell's delete of the list (used characters): kFolderStays when it failed or the user
// cancelled it, whatever it returned then (a cancel may return 0, or ERROR_CANCELLED, with the
// abort told in the request).
static RemovalOutcome ShellDelete(WCHAR* list, size_t used) {
    list[used] = '\0';
    SHFILEOPSTRUCTW request;
    memset(&request, 0, sizeof request);
    request.hwnd = NULL;  // the progress window belongs to no window of ours
    request.wFunc = FO_DELETE;
    request.pFrom = list;
    request.pTo = NULL;
    request.fFlags = FOF_NOCONFIRMATION | FOF_SIMPLEPROGRESS | FOF_NOERRORUI;  // permanent: no FOF_ALLOWUNDO
    request.fAnyOperationsAborted = FALSE;
    request.hNameMappings = NULL;
    request.lpszProgressTitle = L"Deleting Files";
    int result = SHFileOperationW(&request);
    return result != 0 || request.fAnyOperationsAborted ? kFolderStays : kRemoved;
}

// What the check found the shell cannot name in the tree at path (length characters) goes first.
static RemovalOutcome DeleteTheUnnamed(const WCHAR* path, size_t length, const TreeFindings* found) {
    if (!found->unnamed) return kRemoved;
    static WCHAR walked[kLongPathChars];
    memcpy(walked, path, (length + 1) * sizeof(WCHAR));
    return WalkTree(walked, length, kDeleteTheUnnamed, NULL);
}

RemovalOutcome DeleteTree(const WCHAR* path, size_t length, const TreeFindings* found) {
    if (length >= kComposedPathChars) return kTreeUnreadable;
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Already gone, and nothing is handed to the shell unlooked at; a folder we cannot even look
        // at stays.
        return IsNotFound(GetLastError()) ? kRemoved : kTreeUnreadable;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // Never entered, never handed to the shell: only the link itself may go, and what it
        // points to, the product's files among it, stays either way.
        RemoveDirectoryW(path);
        return kFolderIsLink;
    }
    RemovalOutcome outcome = DeleteTheUnnamed(path, length, found);
    if (outcome != kRemoved) return outcome;
    WCHAR list[kComposedPathChars + 1];
    size_t used = 0;
    AddToShellList(list, &used, path, length);
    outcome = ShellDelete(list, used);
    return FolderStillThere(path) ? outcome | kFolderStays : outcome;
}

RemovalOutcome DeleteAllBut(const WCHAR* path, size_t length, const WCHAR* keep, const TreeFindings* found) {
    if (length + 2 >= kComposedPathChars) return kTreeUnreadable;
    RemovalOutcome outcome = DeleteTheUnnamed(path, length, found);
    if (outcome != kRemoved) return outcome;
    WCHAR pattern[kComposedPathChars];
    FormatText(pattern, kComposedPathChars, L"%ls\\*", path);
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstEntry(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE) return FolderIsEmpty(path, length, keep) ? kRemoved : kFolderStays;
    // Every entry but keep in one request; only a list past the longest path takes a second.
    static WCHAR list[kLongPathChars];
    size_t used = 0;
    do {
        if (IsDotEntry(entry.cFileName) || IsSameName(entry.cFileName, keep)) continue;
        WCHAR entryPath[kEntryPathChars];
        int written = FormatText(entryPath, kEntryPathChars, L"%ls\\%ls", path, entry.cFileName);
        if (written < 0) continue;  // it stays, and keeps its folder: told afterwards
        if (!AddToShellList(list, &used, entryPath, (size_t)written)) {
            outcome = ShellDelete(list, used);
            used = 0;
            AddToShellList(list, &used, entryPath, (size_t)written);
        }
    } while (outcome == kRemoved && FindNextFileW(search, &entry));
    FindClose(search);
    if (outcome == kRemoved && used > 0) outcome = ShellDelete(list, used);
    return outcome == kRemoved && FolderIsEmpty(path, length, keep) ? kRemoved : outcome | kFolderStays;
}

RemovalOutcome RemoveEmptiedFolder(const WCHAR* path) {
    RemoveFolderExactly(path);
    return FolderStillThere(path) ? kFolderStays : kRemoved;
}

RemovalOutcome RemoveFolderFoundEmpty(const WCHAR* path) {
    if (!RemoveFolderExactly(path) && GetLastError() == ERROR_DIR_NOT_EMPTY) return kRemoved;
    return FolderStillThere(path) ? kFolderStays : kRemoved;
}
