#include "removal/removal.h"

const FILEOP_FLAGS kDeleteFlags = FOF_NOCONFIRMATION | FOF_SIMPLEPROGRESS | FOF_NOERRORUI;

// Judged by the folder itself, not by the last-error value: the shell delete's last-error value
// differs between platforms (Wine leaves 0), and "already gone" is what we wanted.
static bool FolderStillThere(void) {
    return GetFileAttributesW(g_widePath) != INVALID_FILE_ATTRIBUTES || !IsNotFound(GetLastError());
}

void DeleteTree(const char* pathList, int* outcome) {
    size_t length = ToWidePath(pathList);
    if (length == 0) {
        *outcome |= kUnnamableFailure;  // a folder we cannot name exactly is not walked
        return;
    }
    DWORD attributes = GetFileAttributesW(g_widePath);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // A folder we cannot even look at cannot be walked for links: it stays.
        DWORD why = GetLastError();
        if (!IsNotFound(why)) {
            *outcome |= (int)FailureOrDefault(why);
            return;
        }
    } else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // Never entered, never handed to the shell: only the link itself may go, and what it
        // points to stays either way.
        *outcome |= RemoveDirectoryW(g_widePath) ? kFolderIsLinkFailure : (int)FailureOrDefault(GetLastError());
        return;
    } else {
        DWORD linkFailure = RemoveLinks(length);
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
    if (FolderStillThere()) *outcome |= result != 0 ? result : kStoppedDeleteFailure;
}
