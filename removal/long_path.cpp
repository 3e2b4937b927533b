#include "removal/tree.h"

size_t ComposePath(WCHAR* out, size_t size, const WCHAR* folder, const WCHAR* below) {
    int length = FormatText(out, size, L"%ls%ls\\%ls", kLongPathPrefix, folder, below);
    return length > 0 ? (size_t)length : 0;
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

bool IsNotFound(DWORD why) {
    return why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND;
}

bool IsSameName(const WCHAR* a, const WCHAR* b) {
    size_t length = wcslen(a);
    return wcslen(b) == length && SameUpToAsciiCase(a, b, length);
}
