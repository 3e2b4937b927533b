#include <string.h>
#include <wchar.h>

#include "removal/tree.h"

// Judged by the folder itself, not by the shell's result or last-error value: the shell's
// last-error value differs between platforms (Wine leaves 0), a cancel half-way returns 0, and
// "already gone" is what we wanted.
static bool FolderStillThere(const WCHAR* path) {
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES || !IsNotFound(GetLastError());
}

// The shell's delete of a list of plain paths (it does not take "\\?\" paths), each with its
// terminator, the list closed by one more; its result.
static int ShellDelete(const WCHAR* list) {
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
    return SHFileOperationW(&request);
}

RemovalOutcome DeleteTree(const WCHAR* path, size_t length) {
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
    // The list of one path: the plain form, its terminator and the list's.
    WCHAR list[kComposedPathChars + 1];
    size_t plain = length - kLongPrefixChars;
    memcpy(list, path + kLongPrefixChars, plain * sizeof(WCHAR));
    list[plain] = '\0';
    list[plain + 1] = '\0';
    ShellDelete(list);
    return FolderStillThere(path) ? kFolderStays : kRemoved;
}

// One round over the folder's entries but keep: each file by its "\\?\" path, named exactly (a
// name Win32 would rewrite, "con" or one ending in a dot, included), read-only or not; the folders
// in one shell request when together, else each in a request of its own. The shell's result for
// the folders.
static int DeleteEntriesBut(const WCHAR* path, const WCHAR* keep, bool together, RemovalOutcome* outcome) {
    WCHAR pattern[kComposedPathChars];
    FormatText(pattern, kComposedPathChars, L"%ls\\*", path);
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstEntry(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE) return 0;  // what stays is told by the look afterwards
    // The shell takes a list of plain paths (not "\\?\" ones), each with its terminator, the list
    // closed by one more.
    WCHAR list[kLongPathChars];
    size_t used = 0;
    int result = 0;
    do {
        if (IsDotEntry(entry.cFileName) || IsSameName(entry.cFileName, keep)) continue;
        WCHAR entryPath[kComposedPathChars + MAX_PATH];
        int written = FormatText(entryPath, kComposedPathChars + MAX_PATH, L"%ls\\%ls", path, entry.cFileName);
        if (written < 0) continue;  // it stays, and keeps its folder: told afterwards
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            *outcome |= DeleteProductFile(entryPath, (size_t)written);
            continue;
        }
        size_t plain = (size_t)written - kLongPrefixChars;
        if (used > 0 && (!together || used + plain + 2 > kLongPathChars)) {
            list[used] = '\0';
            result |= ShellDelete(list);
            used = 0;
        }
        memcpy(list + used, entryPath + kLongPrefixChars, (plain + 1) * sizeof(WCHAR));
        used += plain + 1;
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    if (used > 0) {
        list[used] = '\0';
        result |= ShellDelete(list);
    }
    return result;
}

RemovalOutcome DeleteAllBut(const WCHAR* path, size_t length, const WCHAR* keep) {
    if (length + 2 >= kComposedPathChars) return kTreeUnreadable;
    RemovalOutcome outcome = kRemoved;
    // The shell stops a list at its first failure, so that what stays would depend on the order
    // the folders came in: after a failure each folder left is tried on its own.
    if (DeleteEntriesBut(path, keep, true, &outcome) != 0) DeleteEntriesBut(path, keep, false, &outcome);
    return FolderIsEmpty(path, length, keep) ? outcome : outcome | kFolderStays;
}

RemovalOutcome DeleteFolderWith(const WCHAR* path, size_t length, const WCHAR* last) {
    WCHAR file[kComposedPathChars + MAX_PATH];
    int written = FormatText(file, kComposedPathChars + MAX_PATH, L"%ls\\%ls", path, last);
    if (length >= kComposedPathChars || written < 0) return kTreeUnreadable;
    RemovalOutcome outcome = DeleteProductFile(file, (size_t)written);
    RemoveDirectoryW(path);
    return FolderStillThere(path) ? outcome | kFolderStays : outcome;
}
