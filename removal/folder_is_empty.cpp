// Whether a maker folder holds nothing but what we may delete: every entry looked at.
#include "removal/tree.h"

bool FolderIsEmpty(const WCHAR* path, size_t length, const WCHAR* except) {
    WCHAR pattern[kComposedPathChars];
    // Room for the separator, the pattern and the terminator.
    if (length + 2 >= kComposedPathChars) return false;
    FormatText(pattern, kComposedPathChars, L"%ls\\*", path);
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstEntry(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    // Every entry is looked at: the dots need not come first, and any other name keeps the folder.
    bool empty = true;
    do {
        if (!IsDotEntry(entry.cFileName) && !(except && IsSameName(entry.cFileName, except))) {
            empty = false;
            break;
        }
    } while (FindNextFileW(search, &entry));
    // A search that broke off before its end has not seen everything.
    if (empty && GetLastError() != ERROR_NO_MORE_FILES) empty = false;
    FindClose(search);
    return empty;
}
