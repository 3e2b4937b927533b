// The removal of an empty folder by its exact path. Windows keeps a read-only mark on a folder (set
// by tools, or by the shell for a customised folder), and it refuses the folder's removal as it
// refuses a read-only file's deletion; the shell's tree delete clears it, and so do we.
#include "removal/tree.h"

// The attributes a program may set; the folder keeps the others as they are.
static const DWORD kSettable =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

BOOL RemoveFolderExactly(const WCHAR* path) {
    DWORD attributes = GetFileAttributesW(path);
    // A link's attributes are not ours to change.
    bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
                    !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    DWORD others = attributes & kSettable & ~(DWORD)FILE_ATTRIBUTE_READONLY;
    if (readOnly) SetFileAttributesW(path, others != 0 ? others : FILE_ATTRIBUTE_NORMAL);
    if (RemoveDirectoryW(path)) return TRUE;
    // A folder that stays (not empty after all: another program's now) keeps its mark.
    DWORD why = GetLastError();
    if (readOnly) SetFileAttributesW(path, attributes & kSettable);
    SetLastError(why);
    return FALSE;
}
