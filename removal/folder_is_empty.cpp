#include "removal/removal.h"

bool FolderIsEmpty(const char* folder) {
    size_t length = ToWidePath(folder);
    // Room for the separator, the pattern and the terminator.
    if (length == 0 || length + 2 >= kWidePathChars) return false;
    g_widePath[length] = '\\';
    g_widePath[length + 1] = '*';
    g_widePath[length + 2] = '\0';
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstEntry(g_widePath, &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    // Every entry is looked at: the dots need not come first, and any other name keeps the folder.
    bool empty = true;
    do {
        if (!IsDotEntry(entry.cFileName)) {
            empty = false;
            break;
        }
    } while (FindNextFileW(search, &entry));
    // A search that broke off before its end has not seen everything.
    if (empty && GetLastError() != ERROR_NO_MORE_FILES) empty = false;
    FindClose(search);
    return empty;
}
