// A removal that cannot finish must change nothing, so that the error box's "try again" works:
// every entry is checked before anything of the product is deleted. An open for deletion, as
// itself and sharing as a deleter may, fails for an entry another program holds without delete
// sharing, for a folder that is another process's current folder, and where access is denied. A
// running program's image opens all the same; marking it for deletion tells, and the mark is taken
// back at once. A holder that allows deletion cannot be told in advance (Wine and Windows alike).
#include "removal/tree.h"

// Whether the file open for deletion as entry could be deleted now. Where the system lacks the
// call, the open has told what can be told.
static bool DeletableNow(HANDLE entry) {
    SetFileInformationFn setInformation;
    if (!FindKernelCall("SetFileInformationByHandle", &setInformation)) return true;
    FILE_DISPOSITION_INFO disposition;
    disposition.DeleteFile = TRUE;
    if (!setInformation(entry, FileDispositionInfo, &disposition, sizeof disposition)) return false;
    disposition.DeleteFile = FALSE;
    return setInformation(entry, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

// Whether the read-only file open as entry has names besides this one: the mark that keeps it
// from deletion is every name's, and it is cleared before the delete. One that cannot be told
// counts as shared.
static bool SharesItsData(HANDLE entry) {
    BY_HANDLE_FILE_INFORMATION information;
    return !GetFileInformationByHandle(entry, &information) || information.nNumberOfLinks > 1;
}

RemovalOutcome CheckEntryCanGo(const TreePlace* tree, const WCHAR* path, size_t length, DWORD attributes) {
    HANDLE entry = OpenAsItself(path, DELETE | FILE_READ_ATTRIBUTES);
    if (entry == INVALID_HANDLE_VALUE) {
        // Listed, yet not to be opened as itself: a link in a loop (Wine: ERROR_CANT_RESOLVE_FILENAME)
        // or to nothing is not gone, and nothing can vouch for it.
        DWORD why = GetLastError();
        return IsNotFound(why) || why == ERROR_CANT_RESOLVE_FILENAME ? kTreeUnreadable : kInUse;
    }
    RemovalOutcome outcome = kRemoved;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // Where it leads first: under Wine the handle on a file link is on what it points to, which
        // is not ours to mark. A read-only file refuses the mark; its deletion clears it.
        if (LeadsOutOfTree(tree, entry, path, length))
            outcome = kLinkStays;
        else if (attributes & FILE_ATTRIBUTE_READONLY)
            outcome = SharesItsData(entry) ? kSharedFileStays : kRemoved;
        else if (!DeletableNow(entry))
            outcome = kInUse;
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
