// A removal that cannot finish must change nothing, so that the error box's "try again" works:
// every entry is checked before anything of the product is deleted. An open for deletion, as
// itself and sharing as a deleter may, fails for an entry another program holds without delete
// sharing, for a folder that is another process's current folder, and where access is denied. A
// running program's image, or a library a process has loaded, opens for deletion all the same but
// not for writing (ERROR_SHARING_VIOLATION, Windows and Wine alike): a file that is not read-only is
// opened for writing too, which writes nothing and costs no request of its own. A holder that
// allows deletion and writing cannot be told in advance (Wine and Windows alike).
#include "removal/tree.h"

typedef BOOL(WINAPI* GetFileInformationFn)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

// Whether the read-only file open as entry has names besides this one: the mark that keeps it
// from deletion is every name's, and it is cleared before the delete. The standard information
// alone (Wine: a twelfth of the whole record, which asks for the volume too). One that cannot be
// told counts as shared.
static bool SharesItsData(HANDLE entry) {
    GetFileInformationFn getInformation;
    FILE_STANDARD_INFO information;
    return !FindKernelCall("GetFileInformationByHandleEx", &getInformation) ||
           !getInformation(entry, FileStandardInfo, &information, sizeof information) || information.NumberOfLinks > 1;
}

RemovalOutcome CheckEntryCanGo(const TreePlace* tree, const WCHAR* path, size_t length, DWORD attributes) {
    bool file = !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    HANDLE entry = OpenAsItself(path, DELETE | FILE_READ_ATTRIBUTES | (file && !readOnly ? FILE_WRITE_DATA : 0));
    if (entry == INVALID_HANDLE_VALUE) {
        // Listed, yet not to be opened as itself (a link in a loop, ERROR_CANT_RESOLVE_FILENAME, or
        // to nothing, where a system lists one; Wine lists neither): not gone, and nothing can
        // vouch for it.
        DWORD why = GetLastError();
        return IsNotFound(why) || why == ERROR_CANT_RESOLVE_FILENAME ? kTreeUnreadable : kInUse;
    }
    RemovalOutcome outcome = kRemoved;
    if (file) {
        // Where it leads first: under Wine the handle on a file link is on what it points to. A
        // read-only file's deletion clears its mark, which is every name's.
        if (LeadsOutOfTree(tree, entry, path, length))
            outcome = kLinkStays;
        else if (readOnly && SharesItsData(entry))
            outcome = kSharedFileStays;
    }
    CloseHandle(entry);
    return outcome;
}

RemovalOutcome CheckFileCanGo(const WCHAR* path, size_t length) {
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return IsNotFound(GetLastError()) ? kRemoved : kInUse;
    // A link named like our file, or one that cannot be told from a link, is not ours to delete:
    // it stays, untold, and is no reason to stop.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return kRemoved;
    TreePlace folder;
    if (!LearnFolderPlace(path, length, &folder)) return kRemoved;
    RemovalOutcome outcome = CheckEntryCanGo(&folder, path, length, attributes);
    // Gone between the look and the open: nothing of it left to vouch for.
    if (outcome == kTreeUnreadable && GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES && IsNotFound(GetLastError()))
        return kRemoved;
    return outcome == kLinkStays ? kRemoved : outcome;
}
