#include "removal/removal.h"

WCHAR g_widePath[kWidePathChars];

size_t ToWidePath(const char* path) {
    // Only a full path on a drive has a "\\?\" form that names the same place.
    if (path[0] == '\0' || path[1] != ':' || path[2] != '\\') return 0;
    static const WCHAR kPrefix[] = L"\\\\?\\";
    const size_t prefix = sizeof kPrefix / sizeof kPrefix[0] - 1;
    memcpy(g_widePath, kPrefix, sizeof kPrefix - sizeof kPrefix[0]);
    int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, g_widePath + prefix,
                                     (int)(kWidePathChars - prefix));
    return length > 0 ? prefix + (size_t)length - 1 : 0;
}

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
