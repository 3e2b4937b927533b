#include "removal/removal.h"

// A link's attributes may be its target's: not ours to change.
static void ClearReadOnlyOfWidePath(void) {
    DWORD attributes = GetFileAttributesW(g_widePath);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        SetFileAttributesW(g_widePath, FILE_ATTRIBUTE_NORMAL);
}

void DeleteProductFile(const char* path) {
    // A shortcut that is really a link to someone's file is left alone: on Wine, deleting it
    // deletes that file.
    size_t length = ToWidePath(path);
    if (length == 0 || LeadsOutOfPlace(length)) return;
    // A read-only file does not go with DeleteFileW, and a shortcut left behind is a product
    // still half there.
    ClearReadOnlyOfWidePath();
    DeleteFileW(g_widePath);
}

bool IsLink(const char* path) {
    if (!ToWidePath(path)) return true;  // what cannot be named cannot be told from a link
    DWORD attributes = GetFileAttributesW(g_widePath);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}
