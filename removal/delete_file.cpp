#include <string.h>

#include "removal/tree.h"

// A link's attributes may be its target's: not ours to change.
static void ClearReadOnly(const WCHAR* path) {
    DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
}

void DeleteProductFile(const WCHAR* path, size_t length) {
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return;  // already gone
    // A shortcut that is really a link to someone's file is left alone: on Wine, deleting it
    // deletes that file. A folder whose own place cannot be learnt cannot vouch for the file.
    WCHAR folder[kComposedPathChars];
    size_t folderLength = length;
    while (folderLength > 0 && path[folderLength] != '\\') --folderLength;
    if (folderLength >= kComposedPathChars) return;
    memcpy(folder, path, folderLength * sizeof(WCHAR));
    folder[folderLength] = '\0';
    TreePlace place;
    if (!LearnTreePlace(folder, folderLength, &place) || LeadsOutOfTree(&place, path, length)) return;
    // A read-only file does not go with DeleteFileW, and a shortcut left behind is a product
    // still half there.
    ClearReadOnly(path);
    DeleteFileW(path);
}
