// The deletion of one of the product's own files by its exact path, read-only or not, unless it
// leads elsewhere.
#include "removal/tree.h"

// A link's attributes may be its target's: not ours to change.
static void ClearReadOnly(const WCHAR* path) {
    DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
}

// A shortcut that is really a link to someone's file is left alone: on Wine, deleting it deletes
// that file. A folder whose own place cannot be learnt cannot vouch for the file.
static bool LeadsOutOfItsFolder(const WCHAR* path, size_t length) {
    TreePlace folder;
    if (!LearnFolderPlace(path, length, &folder)) return true;
    HANDLE entry = OpenAsItself(path, FILE_READ_ATTRIBUTES);
    if (entry == INVALID_HANDLE_VALUE) return true;
    bool elsewhere = LeadsOutOfTree(&folder, entry, path, length);
    CloseHandle(entry);
    return elsewhere;
}

RemovalOutcome DeleteProductFile(const WCHAR* path, size_t length) {
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return kRemoved;  // already gone
    if (LeadsOutOfItsFolder(path, length)) return kRemoved;      // not ours
    // A read-only file does not go with DeleteFileW, and a shortcut left behind is a product
    // still half there.
    ClearReadOnly(path);
    DeleteFileW(path);
    // A folder or a link named like our file is not ours: what stays of it is no failure.
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return kRemoved;
    return GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES ? kRemoved : kFileStays;
}
