#include "removal/removal.h"

const FILEOP_FLAGS kDeleteFlags = FOF_NOCONFIRMATION | FOF_SIMPLEPROGRESS | FOF_NOERRORUI;

// The folder named is itself a link: removing the link leaves what it points to, the product's
// files among it, on the machine, which the user must be told.
const int kLinkTargetKept = ERROR_CANT_ACCESS_FILE;

static bool IsNotFound(DWORD why) {
    return why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND;
}

// A failure that left no last-error value still is one.
static int Failure(DWORD why) {
    return (int)(why != 0 ? why : ERROR_ACCESS_DENIED);
}

// Judged by the folder itself, not by the last-error value: the shell delete's last-error value
// differs between platforms (Wine leaves 0), and "already gone" is what we wanted.
static bool FolderStillThere(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES || !IsNotFound(GetLastError());
}

void DeleteTree(const char* pathList, int* outcome) {
    DWORD attributes = GetFileAttributesA(pathList);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // A folder we cannot even look at cannot be walked for links: it stays.
        DWORD why = GetLastError();
        if (!IsNotFound(why)) {
            *outcome |= Failure(why);
            return;
        }
    } else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // Never entered, never handed to the shell: only the link itself may go, and what it
        // points to stays either way.
        *outcome |= RemoveDirectoryA(pathList) ? kLinkTargetKept : Failure(GetLastError());
        return;
    } else {
        DWORD linkFailure = RemoveLinks(pathList);
        if (linkFailure != 0) {
            *outcome |= (int)linkFailure;  // the tree stays as it is
            return;
        }
    }

    SHFILEOPSTRUCTA request = {};
    request.hwnd = NULL;  // the progress window belongs to no window of ours
    request.wFunc = FO_DELETE;
    request.pFrom = pathList;
    request.pTo = NULL;
    request.fFlags = kDeleteFlags;  // permanent: no FOF_ALLOWUNDO
    request.fAnyOperationsAborted = FALSE;
    request.hNameMappings = NULL;
    request.lpszProgressTitle = "Deleting Files";
    int result = SHFileOperationA(&request);
    // A 0 is not proof: a cancel in the progress window can end the delete half-way with 0.
    if (FolderStillThere(pathList)) *outcome |= result != 0 ? result : (int)ERROR_CANCELLED;
}
