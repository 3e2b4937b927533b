#include "removal/removal.h"

void ClearReadOnly(const char* path) {
    // A link's attributes may be its target's: not ours to change.
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
}

void DeleteProductFile(const char* path) {
    // A shortcut that is really a link to someone's file is left alone: on Wine, deleting it
    // deletes that file.
    if (LeadsOutOfPlace(path)) return;
    // A read-only file does not go with DeleteFileA, and a shortcut left behind is a product
    // still half there.
    ClearReadOnly(path);
    DeleteFileA(path);
}

bool IsLink(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}
