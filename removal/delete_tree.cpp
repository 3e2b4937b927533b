#include <string.h>

#include "removal/tree.h"

// Judged by the folder itself, not by the shell's result or last-error value: the shell's
// last-error value differs between platforms (Wine leaves 0), a cancel half-way returns 0, and
// "already gone" is what we wanted.
static bool FolderStillThere(const WCHAR* path) {
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES || !IsNotFound(GetLastError());
}

// The shell takes a list of paths, each with its terminator, closed by one more; ours holds the
// one folder, in its plain form, as the shell does not take "\\?\" paths.
static void ShellDelete(const WCHAR* path, size_t length) {
    WCHAR list[kComposedPathChars + 1];
    size_t plain = length - kLongPrefixChars;
    memcpy(list, path + kLongPrefixChars, plain * sizeof(WCHAR));
    list[plain] = '\0';
    list[plain + 1] = '\0';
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
    SHFileOperationW(&request);
}

RemovalOutcome DeleteTree(const WCHAR* path, size_t length) {
    if (length >= kComposedPathChars) return kTreeUnreadable;
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Already gone, and nothing is handed to the shell unwalked; a folder we cannot even look
        // at cannot be walked for links: it stays.
        return IsNotFound(GetLastError()) ? kRemoved : kTreeUnreadable;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // Never entered, never handed to the shell: only the link itself may go, and what it
        // points to, the product's files among it, stays either way.
        RemoveDirectoryW(path);
        return kFolderIsLink;
    }
    WCHAR walked[kLongPathChars];
    memcpy(walked, path, (length + 1) * sizeof(WCHAR));
    RemovalOutcome links = RemoveLinks(walked, length);
    if (links != kRemoved) return links;  // the tree stays as it is
    ShellDelete(path, length);
    return FolderStillThere(path) ? kFolderStays : kRemoved;
}
