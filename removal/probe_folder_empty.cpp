#include <cstring>

#include "removal/removal.h"

bool IsDotEntry(const char* name) {
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

bool ProbeFolderEmpty(const char* pattern) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    // Every entry is looked at: the dots need not come first, and any other name keeps the folder.
    bool empty = true;
    do {
        if (!IsDotEntry(entry.cFileName)) {
            empty = false;
            break;
        }
    } while (FindNextFileA(search, &entry));
    // A search that broke off before its end has not seen everything.
    if (empty && GetLastError() != ERROR_NO_MORE_FILES) empty = false;
    FindClose(search);
    return empty;
}
