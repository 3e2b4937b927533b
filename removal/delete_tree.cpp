#include "removal/removal.h"

namespace {

const FILEOP_FLAGS kDeleteFlags = FOF_NOCONFIRMATION | FOF_SIMPLEPROGRESS | FOF_NOERRORUI;

// Judged by the folder itself, not by the last-error value: the shell delete's last-error value
// differs between platforms (Wine leaves 0), and "already gone" is what we wanted.
bool FolderStillThere(const char* path) {
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return true;
    DWORD why = GetLastError();
    return why != ERROR_FILE_NOT_FOUND && why != ERROR_PATH_NOT_FOUND;
}

}  // namespace

void DeleteTree(const char* pathList, int* outcome) {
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
    if (result != 0 && FolderStillThere(pathList)) *outcome |= result;
}
