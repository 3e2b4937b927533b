// The removal's searches of a folder: opened at the cheapest level the system has, the dots told.
#include "removal/tree.h"

HANDLE FindFirstEntry(const WCHAR* pattern, WIN32_FIND_DATAW* entry) {
    HANDLE search =
        FindFirstFileExW(pattern, FindExInfoBasic, entry, FindExSearchNameMatch, NULL, FIND_FIRST_EX_LARGE_FETCH);
    // Systems before Windows 7 know neither the basic level nor the large fetch.
    if (search == INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_PARAMETER)
        search = FindFirstFileExW(pattern, FindExInfoStandard, entry, FindExSearchNameMatch, NULL, 0);
    return search;
}

bool IsDotEntry(const WCHAR* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}
